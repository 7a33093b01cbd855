#pragma once
// The air springs of table models in a run, as the pneumatic systems and
// the manager see them: each has a full name, a pneumatic chamber that a
// system can join by that name, a table file and the table's nominal state
// (nominal force in kN, nominal height, bump-stop height and stiffness).
// The springs themselves (modules/pneumatics/airspring) add and remove
// themselves in ASTList; ASTFileList holds the model's table files.
//
// The "with ast;" section of the configuration text:
//
//   with ast;
//     astfile="Spring.ast";            (a file of the model, found by name)
//     astdata="Spring.ast";            (the table file of spring k, in order)
//     ast_f0=20.00,18.50;              (nominal forces, kN)
//     ast_h0=0.250,0.240;              (nominal heights)
//     ast_hmin=0.150,0.150;            (bump-stop heights)
//     ast_kbump=10000000,10000000;     (bump-stop stiffnesses)

#include <string>
#include <vector>

namespace zq::base {
class TReadUtil;
}

namespace zq::modules::pneumatics {

class TPSChamber;
enum TPressureType : int;

class TPSSimAirSpring {
 public:
  virtual ~TPSSimAirSpring() = default;
  virtual std::string FullName() const = 0;
  virtual TPSChamber* Chamber() = 0;
  // The spring's own check: a table file and start data (messages added
  // when Messages is given).
  virtual bool Verify(std::vector<std::string>* Messages) = 0;
  // The reached force and height become the nominal ones.
  virtual void AcceptActualState() = 0;
  virtual std::string TableFileName() const = 0;
  virtual void SetTableFileName(const std::string& Value) = 0;
  virtual TPressureType PressureType() const = 0;
  // The nominal values: 0 force (kN), 1 height, 2 bump-stop height,
  // 3 bump-stop stiffness.
  virtual double Nominal(int Index) const = 0;
  virtual void SetNominal(int Index, double Value) = 0;
  // The force is solved from the chamber's air (the chamber is in an
  // enabled system) rather than looked up at constant air.
  virtual void SetPSEnabled(bool Value) = 0;
  // The start of the spring with the run: its chamber's start.
  virtual void SimulationStart() = 0;
  // One line of the run report: height, pressure, volume, air and force.
  virtual std::string Report() const = 0;
};

// An existing file named Name is taken as it stands; otherwise the bare file
// name in ModelDir, then in "<working data folder>/AirSpring/"; the first that
// exists, else "".
std::string FindAirSpringTableFile(const std::string& Name, const std::string& ModelDir);
// The folder of the simulated model, where table files are looked for first.
std::string& AirSpringModelDirectory();

std::vector<TPSSimAirSpring*>& ASTList();
// The springs of the differential models (checked with the table springs).
std::vector<TPSSimAirSpring*>& DiffAirSprings();
std::vector<std::string>& ASTFileList();
// The spring whose full name equals Name (case and outer blanks ignored),
// else null.
TPSSimAirSpring* FindSimAirSpring(const std::string& Name);

// The section's text, lines joined by CR LF: with AndFiles the header and
// the file lines, then the four lists; "" while ASTFileList is empty.
std::string SaveASTAsString(bool AndFiles);
// Reads the statements after "with ast;" into Springs; returns the keyword
// number of the header that ends the section (its statement in S; the end
// of the text reads as "with end"). A list with an item that is not a
// finite number is refused whole (the springs keep their values) and the
// statements after it are read; the first such list goes with its place
// into base::FirstBadValue while that holds none.
int ReadAST(const std::vector<TPSSimAirSpring*>& Springs, base::TReadUtil& Reader, std::string& S);
// ReadAST on Text, then every spring of Springs checks itself.
void ReadASTFromString(const std::vector<TPSSimAirSpring*>& Springs, const std::string& Text);

}  // namespace zq::modules::pneumatics
