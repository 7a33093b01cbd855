/*
 * Hands the host the library's name and menu and runs the commands the host sends back.
 * LibraryEntry picks a model command or a sample assembly by number, and OpenSampleAssembly passes
 * the path, a missing-file message and the help topic to the host. Texts stay UTF-8 inside the
 * library and become ANSI only at the host calls.
 */
#include "cad/LibraryEntry.h"

#include <cstdint>

#include "base/Startup.h"
#include "cad/host/HostCommands.h"
#include "platform/hostapi/HostApi.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"

namespace zq::cad {

const char* LibraryNameAnsi() {
  // "Кинеморф" in Windows-1251.
  static const char name[] = "\xCA\xE8\xED\xE5\xEC\xEE\xF0\xF4";
  return name;
}

// The ids must match the case labels in LibraryEntry; an id without a case would give an item that
// does nothing.
const std::vector<platform::TMenuItem>& LibraryMenu() {
  static const std::vector<platform::TMenuItem> items = {
      {2, "Создать динамический объект"},
      {3, "Прочитать динамический объект"},
      {4, "Справка"},
      {10, "Пример: маятник"},
      {15, "Пример: маятник 2"},
      {11, "Пример: кулачок"},
      {12, "Пример: одноцилиндровый двигатель"},
      {13, "Пример: подвес мотора"},
      {16, "Пример: редуктор"},
  };
  return items;
}

void OpenSampleAssembly(const std::string& RelativePath, int HelpTopic) {
  platform::IHostApi& host = platform::HostApi();
  const std::string path = base::LibraryDirectory + "/Модели" + RelativePath;
  if (FileExists(path)) {
    // The cut follows the conversion, so the limit of 499 counts ANSI bytes and not UTF-8 ones.
    host.OpenDocument(Utf8ToAnsi(path).substr(0, 499).c_str(), 0);
  } else {
    host.Message(Utf8ToAnsi("Сборка \"" + path + "\" не найдена").substr(0, 499).c_str());
  }
  // The help topic opens even when the assembly was not found.
  if (HelpTopic >= 0)
    host.ksOpenHelpFile(Utf8ToAnsi(base::LibraryDirectory + "/Help/ZQ_help.chm").c_str(), 1, HelpTopic);
}

void LibraryEntry(unsigned Command) {
  // 0x1000A becomes 10 and opens the pendulum sample.
  const uint16_t command = uint16_t(Command & 0xFFFF);
  switch (command) {
    case 2: CreateModelCommand(); break;
    case 3: ReadModelCommand(); break;
    case 4: HelpCommand(); break;
    case 5: SaveAssemblyCommand(); break;
    case 10: OpenSampleAssembly("/КОМПАС/Маятник/Маятник.a3d", 1001); break;
    case 11: OpenSampleAssembly("/КОМПАС/ДВС/Klapan.a3d", 1002); break;
    case 12: OpenSampleAssembly("/КОМПАС/Одноцилиндровый ДВС/коленвал СБ.a3d", 1003); break;
    case 13: OpenSampleAssembly("/КОМПАС/Мотор/Мотор.a3d", 1004); break;
    case 14: OpenSampleAssembly("/КОМПАС/Тележка/Тележка двухосная 9934.00.00.000.a3d", 1005); break;
    case 15: OpenSampleAssembly("/КОМПАС/Маятник_Ex/Маятник.a3d", 1006); break;
    case 16: OpenSampleAssembly("/КОМПАС/Редуктор/Reducer.a3d", 1007); break;
    // Any other command does nothing.
    default:
      break;
  }
}

}  // namespace zq::cad
