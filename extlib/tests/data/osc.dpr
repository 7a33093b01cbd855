library osc;

{ m x'' + c x' + k x = 0 as two states; the output is the block's coordinate }
type
  TStates = record
    x, v : Double;
  end;
  TOutputs = record
    y : Double;
  end;

procedure SIM_Initialize( var status : Integer ); cdecl; export;

begin
  status := 0;
end;

procedure SIM_Terminate( var status : Integer ); cdecl; export;

begin
  status := 0;
end;

procedure SIM_GetModelName( name : PAnsiChar; var status : Integer ); cdecl; export;

begin
  name[0] := 'o';
  name[1] := #0;
  status := 0;
end;

procedure SIM_GetNumU( var num : Integer; var status : Integer ); cdecl; export;

begin
  num := 0;
  status := 0;
end;

procedure SIM_GetNumY( var num : Integer; var status : Integer ); cdecl; export;

begin
  num := 1;
  status := 0;
end;

procedure SIM_GetNumX( var num : Integer; var status : Integer ); cdecl; export;

begin
  num := 2;
  status := 0;
end;

procedure SIM_GetNumDiscX( var num : Integer; var status : Integer ); cdecl; export;

begin
  num := 0;
  status := 0;
end;

procedure SIM_GetNumParameters( var num : Integer; var status : Integer ); cdecl; export;

begin
  num := 0;
  status := 0;
end;

procedure SIM_GetY( time : Double; var U, X : TStates; var Y : TOutputs; var status : Integer ); cdecl; export;

begin
  Y.y := X.x + (-1.0981000000000001);
  status := 0;
end;

procedure SIM_GetDiscY( time : Double; var U, X : TStates; var Y : TOutputs; var status : Integer ); cdecl; export;

begin
  status := 0;
end;

procedure SIM_GetX( var X : TStates; var status : Integer ); cdecl; export;

begin
  X.x := -0.10189999999999988;
  X.v := 0.0;
  status := 0;
end;

procedure SIM_GetDiscX( var X : TStates; var status : Integer ); cdecl; export;

begin
  status := 0;
end;

procedure SIM_GetDX( time : Double; var U, X, DX : TStates; var status : Integer ); cdecl; export;

begin
  DX.x := X.v;
  DX.v := -(2.0 * X.v + 100.0 * X.x) / 1.0;
  status := 0;
end;

procedure SIM_GetParameters( var values : TStates; var status : Integer ); cdecl; export;

begin
  status := 0;
end;

procedure SIM_GetParameterName( i : Integer; name : PAnsiChar; var status : Integer ); cdecl; export;

begin
  status := 0;
end;

procedure SIM_SetParameters( count : Integer; var values : TStates; var status : Integer ); cdecl; export;

begin
  status := 0;
end;

exports
  SIM_Initialize,
  SIM_Terminate,
  SIM_GetModelName,
  SIM_GetNumU,
  SIM_GetNumY,
  SIM_GetNumX,
  SIM_GetNumDiscX,
  SIM_GetY,
  SIM_GetDiscY,
  SIM_GetX,
  SIM_GetDiscX,
  SIM_GetDX,
  SIM_GetNumParameters,
  SIM_GetParameters,
  SIM_GetParameterName,
  SIM_SetParameters;
begin
end.
