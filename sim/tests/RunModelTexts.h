#pragma once
// Model texts that several run tests open: a cart moved by a driven joint
// and a block on a slide held by a linear spring.

#include <string>

namespace zq::sim::fixtures {

// A cart of mass 3 moved along x by x = t^3 / 6 (a driven joint) carrying a
// block of mass 2 on a slide along x; no gravity.
inline const char* const DrivenCartText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Cart"; ppjoint=0; 
  m=3; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Drive"; type=comm; bd1="Base0"; bd2="Cart"; 
  with et; type=tt; ex=1; ey=0; ez=0; coord0=0; 
  functiontype=expression;
  function=t*t*t/6;
    with hidden_etv;
with scalarforce; name="NoName"; type=none;
with joint1; name="Slide"; type=transl; bd1="Cart"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0; 
with end;
)";

// A block of mass 2 on a slide along x, released at x = 0.1 from rest, held
// by a linear spring of stiffness Stiffness (a formula) with the preload
// Preload along x; Extra goes into the spring's record. No gravity.
inline std::string SpringBlockText(const std::string& Stiffness, const std::string& Preload = "",
                                   const std::string& Extra = "") {
  return R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
    opoints={
      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'
    };
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2y=1; 
  x0=0.1; 
with lfrc; name="Spring";
bd1="Base0"; bd2="Block";   type=elast; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  fx=)" + Preload +
         R"(; fy=; fz=; tx=; ty=; tz=; ro2x1=; ro2y1=; ro2z1=; 
  c11=)" + Stiffness + "; " + Extra +
         R"(
  ncoils=7; radius=150; drod=4;

with end;
)";
}

}  // namespace zq::sim::fixtures
