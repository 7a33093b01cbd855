#include "cad/LibraryEntry.h"

#include <cstdint>

namespace zq::cad {

std::function<void()> ReadModelCommand;

const char* LibraryNameAnsi() {
  // "Кинеморф" in Windows-1251.
  static const char name[] = "\xCA\xE8\xED\xE5\xEC\xEE\xF0\xF4";
  return name;
}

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

void LibraryEntry(unsigned Command) {
  const uint16_t command = uint16_t(Command & 0xFFFF);
  switch (command) {
    case 3:
      if (ReadModelCommand) ReadModelCommand();
      break;
    // The commands join here as the environment grows; any other command
    // does nothing.
    default:
      break;
  }
}

}  // namespace zq::cad
