/*
 * Keeps values of many kinds behind untyped pointers, with a kind byte choosing how a value is
 * made, freed, written and read. NewDataValue, FreeDataValue, WriteDataValue and ReadDataValue
 * switch on that byte and must agree on the C++ type and the byte layout of a kind. Items wrap
 * such a value with a name and a caption; a compound value is a list of items, so saving and
 * loading recurse through the items' Save and Load. Loads check counts against the bytes left, and
 * mostly build new state aside before replacing the old.
 */
#include "numerics/TypedData.h"

#include <cstring>
#include <limits>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"

namespace zq::numerics {

namespace {

// Nesting of item lists inside item lists that a stream may hold.
constexpr int MaxListDepth = 64;
// Rows of an empty-row matrix that a stream may announce.
constexpr int64_t MaxEmptyRows = int64_t(1) << 20;
// Nested lists reach ReadItemList again through the virtual Load of an item, which has no depth
// argument, so the depth is counted here per thread.
thread_local int ListDepth = 0;

void Require(bool Ok, const std::string& What) {
  if (!Ok) throw EReadError("Typed data: " + What);
}

int64_t Remaining(TStream& S) { return S.Size() - S.Position(); }
int32_t ReadInt32(TStream& S) { return S.ReadValue<int32_t>(); }
uint8_t ReadByte(TStream& S) { return S.ReadValue<uint8_t>(); }
// Takes 64 bits so that a size is checked before it is narrowed: 2147483648 throws instead of
// wrapping to a negative count.
void WriteInt32(TStream& S, int64_t V) {
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
    throw EWriteError("Typed data: a count does not fit the stream form");
  S.WriteValue(int32_t(V));
}
void WriteByte(TStream& S, uint8_t V) { S.WriteValue(V); }

// A stored count of elements of Size bytes each: not negative, and no more
// than the bytes that remain can hold.
int32_t ReadCount(TStream& S, int64_t Size, const char* What) {
  const int32_t n = ReadInt32(S);
  // Dividing the remaining bytes avoids a product that could overflow. With 20 bytes left and Size
  // 8 the limit is 20 / 8 = 2, so a count of 3 is refused before anything is allocated for it.
  Require(n >= 0 && int64_t(n) <= Remaining(S) / Size, std::string(What) + " count " + std::to_string(n) +
                                                            " does not fit the stream");
  return n;
}

// The cast is unchecked: the kind byte that led to the call must match the type the value was
// created with.
template <class T>
T& As(void* Value) {
  return *static_cast<T*>(Value);
}

// NewDataValue makes nothing for these kinds, so LoadItemValue can only fill a value that the item
// already holds.
bool IsOwnerSupplied(uint8_t Kind) { return Kind == dtBitmap || Kind == dtFont || (Kind >= 26 && Kind <= 31); }

// Matrix sizes: rows and columns, their product checked against the bytes
// that remain.
void ReadMatrixSize(TStream& S, int64_t Size, int32_t& Rows, int32_t& Cols) {
  Rows = ReadInt32(S);
  Cols = ReadInt32(S);
  Require(Rows >= 0 && Cols >= 0, "negative matrix size");
  // Rows without columns take no bytes, so the stream length cannot bound them and a fixed cap
  // does. Otherwise the bytes of one row are the divisor: with 100 bytes left, 2 columns of 8
  // bytes allow 100 / 16 = 6 rows.
  if (Cols == 0)
    Require(Rows <= MaxEmptyRows, "matrix of " + std::to_string(Rows) + " empty rows");
  else
    Require(int64_t(Rows) <= Remaining(S) / (int64_t(Cols) * Size), "matrix size does not fit the stream");
}

template <class TMatrix>
void WriteRows(TStream& S, const TMatrix& M) {
  using E = std::remove_cv_t<std::remove_reference_t<decltype(M.Ptr(0)->Arr[0])>>;
  WriteInt32(S, M.FCountX);
  WriteInt32(S, M.FCountY);
  for (int i = 0; i < M.FCountX; ++i) {
    const auto& row = *M.Ptr(i);
    // Every row is written with CountY elements; a shorter row is padded
    // with zeros, a longer one cut.
    const int n = std::min(row.FCount, M.FCountY);
    // A row of 2 elements in a matrix of 3 columns gives two stored elements and one zero.
    // ReadRows relies on this even width, because the stream holds no length per row.
    if (n > 0) S.WriteBuffer(row.Arr.get(), int64_t(sizeof(E)) * n);
    for (int j = n; j < M.FCountY; ++j) S.WriteValue(E{});
  }
}

template <class TMatrix>
void ReadRows(TStream& S, TMatrix& M, int64_t Size) {
  int32_t rows, cols;
  // The sizes are checked before ChangeCount allocates. Size must be the byte size of one matrix
  // element, 8 for real and 16 for complex, since it also sets how much is read into a row.
  ReadMatrixSize(S, Size, rows, cols);
  M.ChangeCount(rows, cols);
  for (int i = 0; i < rows; ++i)
    if (cols > 0) S.ReadBuffer(M.Ptr(i)->Arr.get(), Size * cols);
}

// Declared early because compound values need them in WriteDataValue and ReadDataValue, while
// their bodies follow further down in the same unnamed namespace.
void WriteItemList(TDataList& List, TStream& S);
void ReadItemList(TDataList& List, TStream& S);

// The stream form of the empty value of a kind, for an item without one.
void WriteEmptyValue(uint8_t Kind, TStream& S) {
  // The bytes must be what ReadDataValue expects for the kind, or the fields that follow would be
  // read from the wrong place.
  switch (Kind) {
    // Handled apart from the default branch because DataTypeSize gives the 8 bytes held in memory,
    // while the stream form of an integer has 4.
    case dtInteger:
      WriteInt32(S, 0);
      return;
    case dtString: case dtText: case dtFileName: case dtDBFileName: case dtStrings: case dtForm:
      WriteItemString("", S);
      return;
    case dtArray: case dtIntArray: case dtComplexVector: case dtBytes: case dtPoints:
      WriteInt32(S, 0);
      return;
    // For a matrix the two zeros are rows and columns; for a compound value they are the class
    // index and the item count.
    case dtMatrix: case dtComplexMatrix: case dtCompound:
      WriteInt32(S, 0);
      WriteInt32(S, 0);
      return;
    case dtEnum: case dtExternal: case dtSet:
      // An enumeration stores its number before its text. The other two store a text first and
      // then a zero, which is the payload size of external data or the selection count of a set.
      if (Kind == dtEnum) WriteInt32(S, 0);
      WriteItemString("", S);
      if (Kind != dtEnum) WriteInt32(S, 0);
      return;
    // Kinds of fixed size become that many zero bytes, 8 for a real and 16 for a point. Kinds of
    // size 0 write nothing.
    default: {
      const int size = DataTypeSize(Kind);
      for (int i = 0; i < size; ++i) WriteByte(S, 0);
      return;
    }
  }
}

}  // namespace

// Texts

const char* const DataTypeNames[DataKindCount] = {
    "Вещественное", "Целое", "Двоичное", "Цвет", "Строка", "Массив", "Растровое изображение", "Шрифт", "Текст",
    "Стиль линии", "Стиль заливки", "Формат числа", "Целый массив", "Матрица", "Точка", "Перечисление",
    "Имя файла", "Имя файла базы данных", "Произвольные данные", "Составной тип данных", "Множество",
    "Комплексное", "Комплексный вектор", "Комплексная матрица", "Внешний тип данных", "Команда управления",
    "Точки", "Объект", "Текст", "Форма", "Строка", "Векторное изображение"};

std::string DataTypeNamesText(bool All) {
  std::string s;
  // The short list stops before 26, where the range of owner-supplied kinds in IsOwnerSupplied
  // begins.
  const int n = All ? 32 : 26;
  for (int i = 0; i < n; ++i) {
    // The separator goes in front of every name but the first, so the text has no trailing
    // carriage return.
    if (i) s += '\r';
    s += DataTypeNames[i];
  }
  return s;
}

// The options in this and the following texts are parted by carriage returns, as in
// DataTypeNamesText.
const char* const YesNoOptions = "Нет\rДа";
const char* const LineStyleOptions = "Сплошная\rШтриховая\rПунктирная\rШтрихпунктирная\rС двумя точками";
const char* const FillStyleOptions =
    "Сплошная\rНулевая\rГоризонтальная\rВертикальная\rДиагональная\rОбратнодиагональная\rКлеточка\rНаклонная клеточка";
const char* const NumberFormatOptions = "Основной\rЭкспоненциальный\rФиксированный\rФинансовый\rДенежный";
const char* const DirectionOptions = "Вход\rВыход\rНенаправленный";
const char* const ConstantOptions = "Переменная\rКонстанта\rЗаблокирована";
const char* const ReservedDeviceNames[23] = {"CLOCK$", "AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2", "COM3",
                                             "COM4",   "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",
                                             "LPT3",   "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
const char* const OperatorSymbols[30] = {";", "[", "]", "(", ")", "{", "}", ",", "/", "*", "+", "-", "^", "=", "!",
                                         ":", ">=", "<=", "<>", ">", "<", ":=", "->", "..", "#", ".*", "./", "\\",
                                         ".^", "@"};

// Hooks

const TClass* DataClassTableEntry(int Index) {
  // The index is what item lists store in a stream, so renumbering would make existing streams
  // load as another class. An unknown index gives null, which ReadItemList reports as a read
  // error.
  if (Index == 0) return TVarData::StaticClass();
  if (Index == 1) return TEvalData::StaticClass();
  return nullptr;
}

namespace {
const TClass* DefaultDataClassByIndex(int Index) { return DataClassTableEntry(Index); }
// The inverse of DataClassTableEntry. Classes are compared exactly, so a class derived from one of
// the two gives -1.
int DefaultDataClassIndex(const TClass* Class) {
  if (Class == TVarData::StaticClass()) return 0;
  if (Class == TEvalData::StaticClass()) return 1;
  return -1;
}
std::string DefaultExpandDataFileName(const std::string& FileName) { return ExpandFileName(FileName); }
}  // namespace

// These pointers can be replaced. DataClassByIndex and DataClassIndex belong together: a class
// must map to an index that maps back to it, or a saved list is read with the wrong item class.
const TClass* (*DataClassByIndex)(int Index) = DefaultDataClassByIndex;
int (*DataClassIndex)(const TClass* Class) = DefaultDataClassIndex;
std::string (*ExpandDataFileName)(const std::string& FileName) = DefaultExpandDataFileName;
// Empty until it is set; LoadDataUnit tests it before the call.
std::function<std::unique_ptr<IDataInterface>(const std::string& ModulName)> CreateDataUnit;

// Strings

void WriteItemString(const std::string& S, TStream& Stream) {
  const std::u16string u = Utf8ToUtf16(S);
  // The top bit of the header is a flag, which leaves 31 bits for the length.
  if (u.size() > 0x7FFFFFFFu) throw EWriteError("Typed data: text too long");
  // The set top bit marks UTF-16, and the low bits count 16-bit units, not bytes. "Да" gives the
  // header 0x80000002 followed by 4 bytes; an empty text is the header 0x80000000 alone.
  const uint32_t header = uint32_t(u.size()) | 0x80000000u;
  Stream.WriteValue(header);
  if (!u.empty()) Stream.WriteBuffer(u.data(), int64_t(u.size()) * 2);
}

void ReadItemString(std::string& S, TStream& Stream) {
  const uint32_t header = Stream.ReadValue<uint32_t>();
  // A clear top bit means a text in the ANSI code page whose length is in bytes. Both forms end up
  // as UTF-8, and S is assigned last, so a failed read leaves it as it was.
  if (header & 0x80000000u) {
    const int64_t n = header & 0x7FFFFFFFu;
    // Checked before the buffer is allocated: a header of 0x80000005 needs 10 more bytes.
    Require(n <= Remaining(Stream) / 2, "text of " + std::to_string(n) + " characters does not fit the stream");
    std::u16string u(size_t(n), u'\0');
    if (n) Stream.ReadBuffer(u.data(), n * 2);
    S = Utf16ToUtf8(u);
  } else {
    const int64_t n = header;
    Require(n <= Remaining(Stream), "text of " + std::to_string(n) + " bytes does not fit the stream");
    std::string bytes(size_t(n), '\0');
    if (n) Stream.ReadBuffer(bytes.data(), n);
    S = AnsiToUtf8(bytes);
  }
}

// The catalogue

int DataTypeSize(uint8_t Kind) {
  switch (Kind) {
    case dtReal: case dtInteger:
      return 8;
    case dtBoolean: case dtLineStyle: case dtFillStyle: case dtNumberFormat: case dtCommand:
      return 1;
    case dtColor:
      return 4;
    case dtPoint: case dtComplex:
      return 16;
    default:
      return 0;
  }
}

// Decides whether TEvalData keeps a text in the stream. No flag for it is stored, so changing this
// set changes the layout that Save and Load share. FillText gives a starting text to the same nine
// kinds.
bool HasTextForm(uint8_t Kind) {
  switch (Kind) {
    case dtReal: case dtInteger: case dtArray: case dtIntArray: case dtMatrix: case dtPoint: case dtComplex:
    case dtComplexVector: case dtComplexMatrix:
      return true;
    default:
      return false;
  }
}

// The type allocated for a kind must be the one that FreeDataValue deletes and the read and write
// switches cast to. A null result means that no value can be made here, and callers test for it.
void NewDataValue(void*& Value, uint8_t Kind) {
  Value = nullptr;
  switch (Kind) {
    case dtReal: Value = new double(0); break;
    case dtInteger: Value = new int64_t(0); break;
    case dtBoolean: case dtLineStyle: case dtFillStyle: case dtNumberFormat: case dtCommand:
      Value = new uint8_t(0);
      break;
    case dtColor: Value = new uint32_t(0); break;
    case dtPoint: Value = new TMyPoint{0, 0}; break;
    case dtComplex: Value = new TComplex{0, 0}; break;
    case dtString: case dtText: case dtFileName: case dtDBFileName:
      Value = new std::string();
      break;
    case dtArray: Value = new TRealBaseArray(1); break;
    case dtIntArray: Value = new TIntBaseArray(1); break;
    case dtMatrix: Value = new TRealBaseArray2(1, 1); break;
    case dtEnum: Value = new TEnum(); break;
    case dtBytes: Value = new TMemoryStream(); break;
    case dtCompound: Value = new TDataList(); break;
    case dtSet: Value = new TMultiSelect(); break;
    case dtComplexVector: Value = new TCplxBaseArray(1); break;
    case dtComplexMatrix: Value = new TCplxBaseArray2(1, 1); break;
    case dtExternal: Value = new TExtData(); break;
    default: break;  // the owner supplies the value, or no such kind
  }
}

// Kind must be the one the value was created with, so callers free a value before they change the
// kind stored beside it.
void FreeDataValue(void* Value, uint8_t Kind) {
  if (!Value) return;
  switch (Kind) {
    case dtReal: delete &As<double>(Value); break;
    case dtInteger: delete &As<int64_t>(Value); break;
    case dtBoolean: case dtLineStyle: case dtFillStyle: case dtNumberFormat: case dtCommand:
      delete &As<uint8_t>(Value);
      break;
    case dtColor: delete &As<uint32_t>(Value); break;
    case dtPoint: delete &As<TMyPoint>(Value); break;
    case dtComplex: delete &As<TComplex>(Value); break;
    case dtString: case dtText: case dtFileName: case dtDBFileName:
      delete &As<std::string>(Value);
      break;
    case dtEnum: delete &As<TEnum>(Value); break;
    case dtCompound: {
      auto* list = &As<TDataList>(Value);
      // A compound value owns its items, so they are deleted before the list that holds them.
      // Nested compound values go the same way through the item destructors.
      for (int i = list->Count() - 1; i >= 0; --i) delete list->Get(i);
      delete list;
      break;
    }
    case dtBitmap: case dtFont: case dtArray: case dtIntArray: case dtMatrix: case dtBytes: case dtSet:
    case dtComplexVector: case dtComplexMatrix: case dtExternal:
      // The untyped pointer is turned straight into a TObject pointer, which requires the TObject
      // part to lie at the start of these classes.
      delete static_cast<TObject*>(Value);
      break;
    default: break;  // owner-supplied values are the owner's
  }
}

void WriteDataValue(void* Value, uint8_t Kind, TStream& S) {
  // These kinds have no stream form. ReadDataValue returns for the same set, so both sides skip
  // them without losing their place.
  if (Kind >= DataKindCount || Kind == dtBitmap || Kind == dtFont || Kind == dtStringRef) return;
  if (!Value) {
    // A missing value still takes its place in the stream, so that a reader can go on with the
    // next field.
    if (Kind != dtObject && Kind != dtVectorImage) WriteEmptyValue(Kind, S);
    return;
  }
  switch (Kind) {
    case dtInteger:
      WriteInt32(S, int32_t(As<int64_t>(Value)));  // the stream keeps 32 bits
      return;
    case dtReal: case dtBoolean: case dtColor: case dtLineStyle: case dtFillStyle: case dtNumberFormat:
    case dtPoint: case dtComplex: case dtCommand:
      // The bytes go out as they lie in memory, so these types must stay plain data of exactly
      // DataTypeSize bytes.
      S.WriteBuffer(Value, DataTypeSize(Kind));
      return;
    case dtString: case dtText: case dtFileName: case dtDBFileName: case dtForm:
      WriteItemString(As<std::string>(Value), S);
      return;
    case dtArray: {
      auto& a = As<TRealBaseArray>(Value);
      WriteInt32(S, a.FCount);
      if (a.FCount) S.WriteBuffer(a.Arr.get(), int64_t(a.FCount) * 8);
      return;
    }
    case dtIntArray: {
      auto& a = As<TIntBaseArray>(Value);
      WriteInt32(S, a.FCount);
      // Elements are converted one at a time because the stream keeps 4 bytes for each, and
      // ReadDataValue bounds the count with that size.
      for (int i = 0; i < a.FCount; ++i) S.WriteValue(int32_t(a.Arr[size_t(i)]));
      return;
    }
    case dtComplexVector: {
      auto& a = As<TCplxBaseArray>(Value);
      WriteInt32(S, a.FCount);
      if (a.FCount) S.WriteBuffer(a.Arr.get(), int64_t(a.FCount) * 16);
      return;
    }
    case dtMatrix:
      WriteRows(S, As<TRealBaseArray2>(Value));
      return;
    case dtComplexMatrix:
      WriteRows(S, As<TCplxBaseArray2>(Value));
      return;
    case dtEnum: {
      auto& e = As<TEnum>(Value);
      S.WriteValue(int32_t(e.Index));
      WriteItemString(e.InfoStr, S);
      return;
    }
    case dtBytes: {
      auto& m = As<TMemoryStream>(Value);
      m.SetPosition(0);
      WriteInt32(S, m.Size());
      if (m.Size()) S.WriteBuffer(m.DataString().data(), m.Size());
      return;
    }
    case dtCompound:
      // Recursion starts here: the list calls Save on its items, and an item that holds a compound
      // value comes back to this switch.
      WriteItemList(As<TDataList>(Value), S);
      return;
    case dtSet: case dtExternal: case dtObject: case dtVectorImage:
      static_cast<TSavedObject*>(Value)->Save(S);
      return;
    case dtPoints: {
      auto& p = As<TPointArray>(Value);
      WriteInt32(S, int64_t(p.size()));
      if (!p.empty()) S.WriteBuffer(p.data(), int64_t(p.size()) * 16);
      return;
    }
    case dtStrings:
      WriteItemString(As<TStringList>(Value).Text(), S);
      return;
    default:
      return;
  }
}

void ReadDataValue(void* Value, uint8_t Kind, TStream& S) {
  if (Kind >= DataKindCount || Kind == dtBitmap || Kind == dtFont || Kind == dtStringRef) return;
  // Without a target the value is still read, so that the stream moves past it.
  if (!Value) {
    switch (Kind) {
      // NewDataValue makes no points, so a local array takes the data instead.
      case dtPoints: {
        TPointArray skipped;
        ReadDataValue(&skipped, Kind, S);
        return;
      }
      // Both kinds are stored as one text, so reading a string skips either of them.
      case dtStrings: case dtForm: {
        std::string skipped;
        ReadItemString(skipped, S);
        return;
      }
      case dtObject: case dtVectorImage:
        // Only the object itself knows how long its data is, so it cannot be skipped without one.
        throw EReadError("Typed data: a value of kind " + std::to_string(Kind) + " needs its owner's object");
      default: {
        // Read into a value of our own and drop it.
        void* tmp = nullptr;
        NewDataValue(tmp, Kind);
        // Nothing was made, so the kind has no value to read and no bytes are taken.
        if (!tmp) return;
        try {
          ReadDataValue(tmp, Kind, S);
        } catch (...) {
          FreeDataValue(tmp, Kind);
          throw;
        }
        FreeDataValue(tmp, Kind);
        return;
      }
    }
  }
  switch (Kind) {
    case dtInteger:
      // The stored 32 bits are widened with their sign, so -1 stays -1.
      As<int64_t>(Value) = ReadInt32(S);
      return;
    case dtReal: case dtBoolean: case dtColor: case dtLineStyle: case dtFillStyle: case dtNumberFormat:
    case dtPoint: case dtComplex: case dtCommand: {
      // Through a buffer, so that a short stream leaves the value unchanged.
      uint8_t buffer[16];
      S.ReadBuffer(buffer, DataTypeSize(Kind));
      std::memcpy(Value, buffer, size_t(DataTypeSize(Kind)));
      return;
    }
    case dtString: case dtText: case dtFileName: case dtDBFileName: case dtForm:
      ReadItemString(As<std::string>(Value), S);
      return;
    case dtArray: {
      auto& a = As<TRealBaseArray>(Value);
      // The count is bounded by the bytes left before ChangeCount allocates; the other array kinds
      // follow the same order with their own element size.
      const int32_t n = ReadCount(S, 8, "array");
      a.ChangeCount(n);
      if (n) S.ReadBuffer(a.Arr.get(), int64_t(n) * 8);
      return;
    }
    case dtIntArray: {
      auto& a = As<TIntBaseArray>(Value);
      const int32_t n = ReadCount(S, 4, "integer array");
      a.ChangeCount(n);
      for (int i = 0; i < n; ++i) a.Arr[size_t(i)] = ReadInt32(S);
      return;
    }
    case dtComplexVector: {
      auto& a = As<TCplxBaseArray>(Value);
      const int32_t n = ReadCount(S, 16, "complex vector");
      a.ChangeCount(n);
      if (n) S.ReadBuffer(a.Arr.get(), int64_t(n) * 16);
      return;
    }
    case dtMatrix:
      ReadRows(S, As<TRealBaseArray2>(Value), 8);
      return;
    case dtComplexMatrix:
      ReadRows(S, As<TCplxBaseArray2>(Value), 16);
      return;
    case dtEnum: {
      auto& e = As<TEnum>(Value);
      const int32_t index = ReadInt32(S);
      std::string info;
      ReadItemString(info, S);
      // Assigned only after both parts are read, so a failure in the text does not leave a new
      // index beside the old text.
      e.Index = index;
      e.InfoStr = std::move(info);
      return;
    }
    case dtBytes: {
      auto& m = As<TMemoryStream>(Value);
      const int32_t n = ReadCount(S, 1, "byte block");
      std::string bytes(size_t(n), '\0');
      if (n) S.ReadBuffer(bytes.data(), n);
      m.Data() = std::move(bytes);
      // The next reader of the block starts at its first byte.
      m.SetPosition(0);
      return;
    }
    case dtCompound:
      ReadItemList(As<TDataList>(Value), S);
      return;
    case dtSet: case dtExternal: case dtObject: case dtVectorImage:
      static_cast<TSavedObject*>(Value)->Load(S);
      return;
    case dtPoints: {
      const int32_t n = ReadCount(S, 16, "point");
      TPointArray p(static_cast<size_t>(n));
      if (n) S.ReadBuffer(p.data(), int64_t(n) * 16);
      // The points are read into a separate array first, so a failed read keeps the owner's old
      // points.
      As<TPointArray>(Value) = std::move(p);
      return;
    }
    case dtStrings: {
      std::string text;
      ReadItemString(text, S);
      As<TStringList>(Value).SetText(text);
      return;
    }
    default:
      return;
  }
}

namespace {

void WriteItemList(TDataList& List, TStream& S) {
  // One class index stands for the whole list and is taken from the first item, so the items of a
  // list must share one class. Two TEvalData items give 1, then 2, then the two saved items; an
  // empty list gives 0 and 0.
  const int index = List.Count() > 0 ? DataClassIndex(List.Get(0)->ClassType()) : 0;
  WriteInt32(S, index);
  WriteInt32(S, List.Count());
  for (int i = 0; i < List.Count(); ++i) List.Get(i)->Save(S);
}

void ReadItemList(TDataList& List, TStream& S) {
  const int32_t index = ReadInt32(S);
  const TClass* cls = DataClassByIndex ? DataClassByIndex(index) : nullptr;
  // The index comes from the stream, so it must name a known class that can be created and derives
  // from TData before an object is made.
  Require(cls && cls->Create && cls->InheritsFrom(TData::StaticClass()),
          "no item class of index " + std::to_string(index));
  // A size of 1 byte per item is only a lower bound, enough to keep the count within the length of
  // the stream.
  const int32_t count = ReadCount(S, 1, "item");
  // With 64 lists already open on this thread the next one is refused, which keeps a deeply nested
  // stream from exhausting the call stack.
  Require(ListDepth < MaxListDepth, "item lists nested too deeply");
  // The destructor lowers the depth on an exception too; otherwise a failed load would count
  // against later ones on the same thread.
  struct TDepth {
    TDepth() { ++ListDepth; }
    ~TDepth() { --ListDepth; }
  } depth;

  // New items are owned here until the last one has loaded. If one throws, they are deleted and
  // List keeps its old content.
  std::vector<std::unique_ptr<TData>> items;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<TObject> object(cls->Create(nullptr));
    auto* item = dynamic_cast<TData*>(object.get());
    Require(item != nullptr, "item class makes no item");
    // Ownership passes to the item list only after the cast succeeded; an object of another type
    // is deleted by its first owner.
    object.release();
    items.emplace_back(item);
    item->Load(S);
  }
  // From here on nothing more is read, so the old items can go. List then takes over the new ones.
  for (int i = List.Count() - 1; i >= 0; --i) delete List.Get(i);
  List.Clear();
  for (auto& item : items) List.Add(item.release());
}

// Reads the value of an item that is being loaded: a new value of the kind,
// or the owner's value of that kind read in place (Reused), or none.
void* LoadItemValue(TData& Item, uint8_t Kind, TStream& S, bool& Reused) {
  Reused = false;
  if (Kind >= DataKindCount) return nullptr;
  if (IsOwnerSupplied(Kind)) {
    // The owner's value is used only when its kind matches the stream. Otherwise the data is
    // skipped and the item ends up without a value, except that object and vector image kinds
    // throw.
    if (Item.Data && Item.DataType == Kind) {
      ReadDataValue(Item.Data, Kind, S);
      Reused = true;
      return Item.Data;
    }
    ReadDataValue(nullptr, Kind, S);
    return nullptr;
  }
  void* value = nullptr;
  NewDataValue(value, Kind);
  try {
    ReadDataValue(value, Kind, S);
  } catch (...) {
    // The new value is not yet attached to the item, so it has to be freed here before the error
    // goes on.
    FreeDataValue(value, Kind);
    throw;
  }
  return value;
}

// Puts a loaded value in place of the item's own.
void CommitItemValue(TStData& Item, void* Value, bool Reused) {
  if (Reused) return;
  // Frees the old value by the item's present DataType, so callers must store the new kind only
  // after this call. A value marked static belongs to someone else and is just dropped.
  if (!Item.fStaticData && Item.Data) FreeDataValue(Item.Data, Item.DataType);
  Item.Data = Value;
  if (Value) Item.fStaticData = false;  // a value made here is the item's own
}

}  // namespace

// TMultiSelect

void TMultiSelect::Save(TStream& S) {
  WriteItemString(Items, S);
  WriteInt32(S, int64_t(Selection.size()));
  for (int32_t v : Selection) S.WriteValue(v);
}

void TMultiSelect::Load(TStream& S) {
  std::string items;
  ReadItemString(items, S);
  const int32_t count = ReadInt32(S);
  TIntArray selection;
  if (count > 0) {
    // Divides as ReadCount does: 10 numbers need 40 bytes to be left.
    Require(int64_t(count) <= Remaining(S) / 4, "selection count does not fit the stream");
    selection.resize(size_t(count));
    S.ReadBuffer(selection.data(), int64_t(count) * 4);
  }
  Items = std::move(items);
  if (count > 0) Selection = std::move(selection);
}

// Only the selection counts; two sets with different item texts but equal selections compare as
// equal.
bool TMultiSelect::Compare(const TMultiSelect& ASrc) const { return Selection == ASrc.Selection; }

// TExtData

void TExtData::Save(TStream& S) {
  WriteItemString(ModulName, S);
  const int64_t sizeAt = S.Position();
  // The size is known only after the unit has written its data, so a zero holds its place and is
  // overwritten later. If the field is at 30 and the data ends at 46, then 46 - 34 = 12 is written
  // at 30 and the position returns to 46. The stream must therefore allow seeking back.
  WriteInt32(S, 0);
  const int64_t start = S.Position();
  if (Data) Data->SaveData(S);
  const int64_t end = S.Position();
  S.SetPosition(sizeAt);
  WriteInt32(S, end - start);
  S.SetPosition(end);
}

void TExtData::Load(TStream& S) {
  std::string name;
  ReadItemString(name, S);
  const int32_t size = ReadCount(S, 1, "external data");
  std::string payload(size_t(size), '\0');
  // The whole block is taken from the stream before the unit is made, so the stream ends up behind
  // it even when there is no unit to use it.
  if (size) S.ReadBuffer(payload.data(), size);
  ModulName = std::move(name);
  // Must follow the change of ModulName, which selects the unit to create.
  LoadDataUnit();
  if (Data) {
    // The unit reads from its own copy of the block and so cannot run into the data that follows.
    TMemoryStream m(payload);
    Data->LoadData(m, size);
  }
}

void TExtData::LoadDataUnit() {
  // The old unit goes first, so without a creating function Data is left null rather than holding
  // the unit of another name.
  ReleaseDataUnit();
  if (CreateDataUnit) Data = CreateDataUnit(ModulName);
}

void TExtData::ReleaseDataUnit() { Data.reset(); }

void TExtData::Assign(void* Src, uint8_t SrcType) {
  if (Data) Data->Assign(Src, SrcType);
}

// Without a unit there is nothing to compare, and the answer is false.
bool TExtData::Compare(void* AData, uint8_t ADataType) { return Data ? Data->Compare(AData, ADataType) : false; }

// Items

TData::TData(uint8_t ADataType, TDataMode ADataMode, std::string AName, std::string ACaption, void* AData)
    : Data(AData), Caption(std::move(ACaption)), DataType(ADataType), DataMode(ADataMode) {
  Name = std::move(AName);
}

void TData::FillData() {
  // Creates a value only where none exists, so a repeated call keeps the present one.
  if (!Data) NewDataValue(Data, DataType);
}

void TData::ClearData() {
  if (!Data) return;
  FreeDataValue(Data, DataType);
  // Reset so that the destructor does not free the value a second time and FillData can make a new
  // one.
  Data = nullptr;
}

TVarData::~TVarData() {
  // A static value belongs to someone else and outlives the item.
  if (!fStaticData && Data) FreeDataValue(Data, DataType);
}

void TVarData::Save(TStream& S) {
  WriteItemString(Name, S);
  WriteItemString(Caption, S);
  WriteByte(S, DataMode);
  // The kind precedes the value because Load needs it to know how to read what follows.
  WriteByte(S, DataType);
  WriteDataValue(Data, DataType, S);
}

void TVarData::Load(TStream& S) {
  std::string name, caption;
  ReadItemString(name, S);
  ReadItemString(caption, S);
  const uint8_t mode = ReadByte(S);
  const uint8_t kind = ReadByte(S);
  bool reused = false;
  void* value = LoadItemValue(*this, kind, S, reused);
  // Comes before DataType is changed, since the old value is freed by its old kind. The other
  // fields are set last, so a failed read leaves them unchanged.
  CommitItemValue(*this, value, reused);
  Name = std::move(name);
  Caption = std::move(caption);
  DataMode = TDataMode(mode);
  DataType = kind;
}

TEvalData::TEvalData(uint8_t ADataType, TDataMode ADataMode, std::string AName, std::string ACaption, void* AData)
    : TStData(ADataType, ADataMode, std::move(AName), std::move(ACaption), AData) {
  FillText();
}

TEvalData::~TEvalData() {
  if (!fStaticData && Data) FreeDataValue(Data, DataType);
}

// Sets a zero in the notation of the kind; for kinds without a text form StrValue stays as it is.
void TEvalData::FillText() {
  switch (DataType) {
    case dtReal: case dtInteger: StrValue = "0"; break;
    case dtArray: case dtIntArray: StrValue = "[0]"; break;
    case dtMatrix: StrValue = "[[0]]"; break;
    case dtPoint: case dtComplex: StrValue = "(0,0)"; break;
    case dtComplexVector: StrValue = "[(0,0)]"; break;
    case dtComplexMatrix: StrValue = "[[(0,0)]]"; break;
    default: break;
  }
}

void TEvalData::Save(TStream& S) {
  WriteItemString(Name, S);
  WriteItemString(Caption, S);
  WriteItemString(ActScript, S);
  WriteByte(S, DataMode);
  WriteByte(S, DataType);
  WriteByte(S, fConstant);
  // The text comes before the value and only for some kinds; Load repeats the same test on the
  // kind it has read.
  if (HasTextForm(DataType)) WriteItemString(StrValue, S);
  WriteDataValue(Data, DataType, S);
}

void TEvalData::Load(TStream& S) {
  std::string name, caption, script, text;
  ReadItemString(name, S);
  ReadItemString(caption, S);
  ReadItemString(script, S);
  const uint8_t mode = ReadByte(S);
  const uint8_t kind = ReadByte(S);
  const uint8_t constant = ReadByte(S);
  const bool hasText = HasTextForm(kind);
  if (hasText) ReadItemString(text, S);
  bool reused = false;
  void* value = LoadItemValue(*this, kind, S, reused);
  // As in TVarData::Load, this has to run while DataType still names the kind of the old value.
  CommitItemValue(*this, value, reused);
  Name = std::move(name);
  Caption = std::move(caption);
  ActScript = std::move(script);
  DataMode = TDataMode(mode);
  DataType = kind;
  fConstant = constant;
  // For a kind without a text the stream held none, so the old StrValue remains.
  if (hasText) StrValue = std::move(text);
}

}  // namespace zq::numerics
