/*
 * Checks how typed values, and the named items that hold them, are written to a stream and read
 * back. Helpers build expected bytes by hand or fill a sample item of a given kind, and the tests
 * compare whole streams, since saving a loaded item again must give the bytes it came from.
 * Further tests cover lists, external and owner-supplied values, then feed in cut, oversized and
 * randomly changed streams. CreateDataUnit is shared global state, so the test that installs a
 * hook also takes it out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

using namespace std::string_literals;

#include "numerics/TypedData.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::numerics;

namespace {
std::string Int32Bytes(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
// The stored form of a string is a 32-bit header, holding the count of UTF-16 units with the high
// bit set, then two bytes per unit. For "Aя" the header is 0x80000002 and 4 bytes follow; an empty
// string is the header 0x80000000 alone.
std::string StringForm(const std::u16string& s) {
  return Int32Bytes(int32_t(uint32_t(s.size()) | 0x80000000u)) + Bytes(s.data(), s.size() * 2);
}

// A stream written by Save and read back by a fresh item of the same class.
template <class TItem>
std::string SaveItem(TItem& Item) {
  TMemoryStream s;
  Item.Save(s);
  return s.DataString();
}

// An item of every kind that has a maker, with a value worth keeping.
std::unique_ptr<TVarData> SampleItem(uint8_t Kind) {
  // The item gets no value here, so FillData has to make one of the right type before the casts
  // below write into it. The Cyrillic caption takes text beyond ASCII through the round trips.
  auto item = std::make_unique<TVarData>(Kind, dmRead, "name", "Подпись", nullptr);
  item->FillData();
  void* v = item->Data;
  switch (Kind) {
    case dtReal: *static_cast<double*>(v) = -1.25; break;
    case dtInteger: *static_cast<int64_t*>(v) = -5; break;
    case dtBoolean: *static_cast<uint8_t*>(v) = 1; break;
    case dtColor: *static_cast<uint32_t*>(v) = 0xFF00FF; break;
    case dtString: case dtText: case dtFileName: case dtDBFileName:
      *static_cast<std::string*>(v) = "текст " + std::to_string(Kind);
      break;
    case dtArray: {
      auto* a = static_cast<TRealBaseArray*>(v);
      a->ChangeCount(3);
      a->Put(2, 3.5);
      break;
    }
    case dtIntArray: {
      auto* a = static_cast<TIntBaseArray*>(v);
      a->Add(-7);
      break;
    }
    case dtMatrix: {
      auto* m = static_cast<TRealBaseArray2*>(v);
      m->ChangeCount(2, 3);
      m->z(1, 2, 4);
      break;
    }
    case dtPoint: *static_cast<TMyPoint*>(v) = {1, 2}; break;
    case dtEnum: *static_cast<TEnum*>(v) = {-3, "три"}; break;
    case dtBytes: static_cast<TMemoryStream*>(v)->WriteBuffer("\x01\x02\x03", 3); break;
    case dtCompound: {
      auto* list = static_cast<TDataList*>(v);
      list->Add(new TVarData(dtReal, dmReadWrite, "a", "", new double(2)));
      list->Add(new TVarData(dtString, dmReadWrite, "b", "", new std::string("x")));
      break;
    }
    case dtSet: {
      auto* m = static_cast<TMultiSelect*>(v);
      m->Items = "a\rb\rc";
      m->Selection = {0, 2};
      break;
    }
    case dtComplex: *static_cast<TComplex*>(v) = {1, -1}; break;
    case dtComplexVector: static_cast<TCplxBaseArray*>(v)->Add(TComplex{3, 4}); break;
    case dtComplexMatrix: static_cast<TCplxBaseArray2*>(v)->z(0, 0, TComplex{5, 6}); break;
    case dtExternal: static_cast<TExtData*>(v)->ModulName = "module"; break;
    default: break;
  }
  return item;
}
}  // namespace

TEST(TypedData, Strings) {
  TMemoryStream s;
  WriteItemString("", s);
  EXPECT_EQ(s.DataString(), Int32Bytes(int32_t(0x80000000u)));
  s.Data().clear();
  s.SetPosition(0);
  WriteItemString("Aя", s);
  EXPECT_EQ(s.DataString(), StringForm(u"Aя"));
  s.SetPosition(0);
  std::string r;
  ReadItemString(r, s);
  EXPECT_EQ(r, "Aя");

  // A header with the high bit clear: 8-bit characters of the ANSI code page.
  TMemoryStream ansi(Int32Bytes(3) + "ab\xE9");
  ReadItemString(r, ansi);
  EXPECT_EQ(r, "abй");  // Windows-1251
}

TEST(TypedData, IntegerAndEvalItems) {
  TVarData item(dtInteger, dmReadWrite, "n", "c", new int64_t(-5));
  const std::string bytes = SaveItem(item);
  // The layout is name, caption, mode byte, kind byte, value. The value is an int64_t in memory
  // but takes only 4 bytes in the stream.
  EXPECT_EQ(bytes, StringForm(u"n") + StringForm(u"c") + "\x02\x01" + Int32Bytes(-5));
  TVarData back;
  TMemoryStream s(bytes);
  back.Load(s);
  EXPECT_EQ(back.DataType, dtInteger);
  EXPECT_EQ(*static_cast<int64_t*>(back.Data), -5);
  EXPECT_EQ(back.Name, "n");

  TEvalData e(dtArray, dmRead, "v", "", nullptr);
  EXPECT_EQ(e.StrValue, "[0]");
  e.FillData();
  e.ActScript = "s";
  e.fConstant = 1;
  const std::string eb = SaveItem(e);
  // Here the script follows the caption, and the constant flag follows mode and kind; then come
  // StrValue and the array as a count of 1 and one real. The s suffix is needed because the
  // literal starts with a zero byte, which would end a plain C string at once.
  EXPECT_EQ(eb, StringForm(u"v") + StringForm(u"") + StringForm(u"s") + "\x00\x05\x01"s + StringForm(u"[0]") +
                    Int32Bytes(1) + std::string(8, '\0'));
  TEvalData s4(dtString, dmRead, "t", "", nullptr);
  s4.FillData();
  // For a string kind a single string follows the three bytes, where the array above has both
  // StrValue and its value.
  EXPECT_EQ(SaveItem(s4), StringForm(u"t") + StringForm(u"") + StringForm(u"") + "\x00\x04\x00"s + StringForm(u""));

  struct Case {
    uint8_t kind;
    const char* text;
  } texts[] = {{dtReal, "0"}, {dtInteger, "0"}, {dtArray, "[0]"}, {dtIntArray, "[0]"}, {dtMatrix, "[[0]]"},
               {dtPoint, "(0,0)"}, {dtComplex, "(0,0)"}, {dtComplexVector, "[(0,0)]"}, {dtComplexMatrix, "[[(0,0)]]"},
               {dtString, ""}};
  for (const auto& c : texts) EXPECT_EQ(TEvalData(c.kind, dmRead, "", "", nullptr).StrValue, c.text) << int(c.kind);
}

TEST(TypedData, EveryKindRoundTripsByteExact) {
  for (int kind = 0; kind < DataKindCount; ++kind) {
    // Kinds without a maker have no value to fill and are left out.
    if (kind == dtBitmap || kind == dtFont || kind >= 26) continue;
    auto item = SampleItem(uint8_t(kind));
    const std::string bytes = SaveItem(*item);
    for (bool eval : {false, true}) {
      TMemoryStream s(bytes);
      TVarData back;
      back.Load(s);
      // Nothing may be left over: list items are stored back to back, so a miscounted byte would
      // shift the items after it.
      EXPECT_EQ((s.Size() - s.Position()), 0) << kind;
      EXPECT_EQ(back.DataType, kind);
      EXPECT_EQ(back.Caption, "Подпись");
      EXPECT_EQ(SaveItem(back), bytes) << kind;
      (void)eval;
    }
    TEvalData e(uint8_t(kind), dmWrite, "e", "", nullptr);
    e.FillData();
    const std::string eb = SaveItem(e);
    TMemoryStream es(eb);
    TEvalData eback;
    eback.Load(es);
    EXPECT_EQ(SaveItem(eback), eb) << kind;
    EXPECT_EQ(eback.StrValue, e.StrValue);
  }
}

TEST(TypedData, MatricesListsAndObjects) {
  {  // a 2 x 3 matrix writes its sizes and six reals; reading makes it 2 x 3
    TRealBaseArray2 m(2, 3);
    m.z(1, 2, 7);
    TMemoryStream s;
    WriteDataValue(&m, dtMatrix, s);
    EXPECT_EQ(s.Size(), 8 + 6 * 8);
    s.SetPosition(0);
    TRealBaseArray2 r(1, 1);
    ReadDataValue(&r, dtMatrix, s);
    EXPECT_EQ(r.CountX(), 2);
    EXPECT_EQ(r.CountY(), 3);
    EXPECT_EQ(r.val(1, 2), 7);
    // A row longer than CountY is cut, a shorter one padded.
    m.Add(1);
    s.Data().clear();
    s.SetPosition(0);
    WriteDataValue(&m, dtMatrix, s);
    // The added row has 1 element and is padded to CountY = 3, so 3 x 3 = 9 reals follow the 8
    // bytes of sizes.
    EXPECT_EQ(s.Size(), 8 + 9 * 8);
  }
  {  // a list of three TEvalData items
    TDataList list;
    for (int i = 0; i < 3; ++i) list.Add(new TEvalData(dtReal, dmRead, "x" + std::to_string(i), "", new double(i)));
    TMemoryStream s;
    WriteDataValue(&list, dtCompound, s);
    const std::string bytes = s.DataString();
    // The header holds the class index of the items, 1 for TEvalData, and their count. The class
    // is stored once for the whole list, and reading needs it to create the right items.
    EXPECT_EQ(bytes.substr(0, 8), Int32Bytes(1) + Int32Bytes(3));
    s.SetPosition(0);
    void* back = nullptr;
    NewDataValue(back, dtCompound);
    ReadDataValue(back, dtCompound, s);
    auto* r = static_cast<TDataList*>(back);
    ASSERT_EQ(r->Count(), 3);
    EXPECT_TRUE(r->Get(2)->Is<TEvalData>());
    EXPECT_EQ(*static_cast<double*>(r->Get(2)->Data), 2);
    FreeDataValue(back, dtCompound);
    for (int i = list.Count() - 1; i >= 0; --i) delete list.Get(i);
    TDataList empty;
    TMemoryStream e;
    WriteDataValue(&empty, dtCompound, e);
    EXPECT_EQ(e.DataString(), Int32Bytes(0) + Int32Bytes(0));
  }
  {  // external data without an object, a selection without entries
    TExtData x;
    x.ModulName = "m";
    TMemoryStream s;
    x.Save(s);
    EXPECT_EQ(s.DataString(), StringForm(u"m") + Int32Bytes(0));
    TMultiSelect m;
    m.Items = "a";
    TMemoryStream t;
    m.Save(t);
    EXPECT_EQ(t.DataString(), StringForm(u"a") + Int32Bytes(0));
    TMultiSelect a, b;
    a.Selection = {1};
    EXPECT_FALSE(a.Compare(b));
    b.Items = "other";
    b.Selection = {1};
    // The Items differ, empty against "other", yet the result is true: Compare goes by the
    // Selection.
    EXPECT_TRUE(a.Compare(b));
  }
  {  // an external value made by the installed hook, with its payload
    class TBlob : public IDataInterface {
     public:
      std::string Payload;
      // The payload is written bare; TExtData puts its length in front and hands that length back
      // to LoadData as Size.
      void SaveData(TStream& S) override { S.WriteBuffer(Payload.data(), int64_t(Payload.size())); }
      void LoadData(TStream& S, int Size) override {
        Payload.resize(size_t(Size));
        S.ReadBuffer(Payload.data(), Size);
      }
    };
    CreateDataUnit = [](const std::string& Name) -> std::unique_ptr<IDataInterface> {
      return Name == "blob" ? std::make_unique<TBlob>() : nullptr;
    };
    TExtData x;
    x.ModulName = "blob";
    x.LoadDataUnit();
    static_cast<TBlob*>(x.Data.get())->Payload = "abc";
    TMemoryStream s;
    x.Save(s);
    EXPECT_EQ(s.DataString(), StringForm(u"blob") + Int32Bytes(3) + "abc");
    s.SetPosition(0);
    TExtData y;
    y.Load(s);
    ASSERT_TRUE(y.Data);
    EXPECT_EQ(static_cast<TBlob*>(y.Data.get())->Payload, "abc");
    // Cleared for the skipping case below, and so that later tests do not meet a hook making this
    // block's local class.
    CreateDataUnit = nullptr;
    s.SetPosition(0);
    TExtData z;
    z.Load(s);  // without the hook the payload is skipped
    EXPECT_FALSE(z.Data);
    EXPECT_EQ((s.Size() - s.Position()), 0);
  }
  {  // owner-supplied values: points and texts
    TPointArray points{{1, 2}, {3, 4}};
    TVarData p(dtPoints, dmRead, "p", "", &points);
    p.fStaticData = true;
    const std::string bytes = SaveItem(p);
    TPointArray target;
    TVarData q(dtPoints, dmRead, "", "", &target);
    q.fStaticData = true;
    TMemoryStream s(bytes);
    q.Load(s);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target[1].Y, 4);
    TVarData none;  // no owner's value: the points are skipped
    TMemoryStream s2(bytes);
    none.Load(s2);
    EXPECT_EQ(none.Data, nullptr);
    EXPECT_EQ((s2.Size() - s2.Position()), 0);

    TStringList lines{"a", "b"};
    TMemoryStream t;
    WriteDataValue(&lines, dtStrings, t);
    t.SetPosition(0);
    TStringList read;
    ReadDataValue(&read, dtStrings, t);
    EXPECT_EQ(read.Count(), 2);
    EXPECT_EQ(read[1], "b");
  }
}

TEST(TypedData, CatalogueEdges) {
  for (int kind : {6, 7, 26, 27, 28, 29, 30, 31, 32, 200}) {
    // The non-null start value shows that NewDataValue itself writes null for a kind it cannot
    // make.
    void* v = reinterpret_cast<void*>(1);
    NewDataValue(v, uint8_t(kind));
    EXPECT_EQ(v, nullptr) << kind;
    FreeDataValue(nullptr, uint8_t(kind));
  }
  EXPECT_EQ(DataTypeSize(dtReal), 8);
  EXPECT_EQ(DataTypeSize(dtColor), 4);
  EXPECT_EQ(DataTypeSize(dtComplex), 16);
  EXPECT_EQ(DataTypeSize(dtString), 0);
  EXPECT_EQ(DataTypeSize(40), 0);

  TVarData item(dtArray, dmRead, "", "", nullptr);
  item.FillData();
  static_cast<TRealBaseArray*>(item.Data)->ChangeCount(4);
  item.ClearData();
  EXPECT_EQ(item.Data, nullptr);
  item.FillData();
  // The value is made anew, so the count is the default 1 and not the 4 set before clearing.
  EXPECT_EQ(static_cast<TRealBaseArray*>(item.Data)->Count(), 1);

  // List streams store these indexes, so renumbering the classes would make existing streams load
  // as another class.
  EXPECT_EQ(DataClassIndex(TVarData::StaticClass()), 0);
  EXPECT_EQ(DataClassIndex(TEvalData::StaticClass()), 1);
  EXPECT_EQ(DataClassIndex(TData::StaticClass()), -1);
  EXPECT_EQ(DataClassByIndex(1), TEvalData::StaticClass());
  EXPECT_EQ(DataClassByIndex(2), nullptr);
  const std::string names = DataTypeNamesText(false);
  EXPECT_EQ(names.substr(0, names.find('\r')), "Вещественное");
  EXPECT_EQ(std::count(names.begin(), names.end(), '\r'), 25);
  EXPECT_EQ(std::string(OperatorSymbols[29]), "@");
}

TEST(TypedData, HostileStreamsFailCleanly) {
  // Stored counts beyond the remaining bytes.
  const std::string cases[] = {
      Int32Bytes(int32_t(0x80000000u | 1000)),                     // string of 1000 characters, none follow
      Int32Bytes(1000),                                            // 8-bit string of 1000 bytes
      Int32Bytes(int32_t(0xFFFFFFFFu)),                            // string header with every bit set
  };
  // The first header asks for 2000 bytes. The last one gives a count of 0x7FFFFFFF units, and
  // twice that no longer fits a signed 32-bit number. In each case r must keep its old text.
  for (const auto& c : cases) {
    TMemoryStream s(c);
    std::string r = "kept";
    EXPECT_THROW(ReadItemString(r, s), EReadError);
    EXPECT_EQ(r, "kept");
  }
  // Most cases promise more than they hold: 3 reals need 24 bytes and 16 follow. Two matrices test
  // the size check itself: 0x7FFFFFFF x 0 needs no element bytes and must still be refused, and
  // 0x10000 x 0x10000 is 2^32 elements, which wraps to 0 in 32 bits.
  struct ValueCase {
    uint8_t kind;
    std::string bytes;
  } values[] = {{dtArray, Int32Bytes(3) + std::string(16, '\0')},
                {dtArray, Int32Bytes(-1)},
                {dtIntArray, Int32Bytes(0x7FFFFFFF)},
                {dtComplexVector, Int32Bytes(2) + std::string(16, '\0')},
                {dtMatrix, Int32Bytes(2) + Int32Bytes(2) + std::string(24, '\0')},
                {dtMatrix, Int32Bytes(0x7FFFFFFF) + Int32Bytes(0)},
                {dtMatrix, Int32Bytes(0x10000) + Int32Bytes(0x10000)},
                {dtMatrix, Int32Bytes(-1) + Int32Bytes(1)},
                {dtBytes, Int32Bytes(10) + "abc"},
                {dtCompound, Int32Bytes(5) + Int32Bytes(0)},   // no class 5
                {dtCompound, Int32Bytes(0) + Int32Bytes(1000)},  // 1000 items, no bytes
                {dtSet, StringForm(u"a") + Int32Bytes(100)},
                {dtExternal, StringForm(u"m") + Int32Bytes(100) + "x"},
                {dtEnum, Int32Bytes(1)},
                {dtReal, "abc"}};
  for (const auto& v : values) {
    void* value = nullptr;
    // The value exists before the failing read and is freed after it, so a read that breaks off
    // must leave it in a state that can be freed.
    NewDataValue(value, v.kind);
    TMemoryStream s(v.bytes);
    EXPECT_THROW(ReadDataValue(value, v.kind, s), EReadError) << int(v.kind);
    FreeDataValue(value, v.kind);
  }
  // A failed load leaves the item as it was.
  TVarData item(dtReal, dmRead, "keep", "", new double(3));
  // Name, caption, mode and kind 5 (an array) read well; only the 5 promised reals are missing.
  // The item must therefore not take over the new name or kind before the value has been read.
  TMemoryStream bad(StringForm(u"x") + StringForm(u"") + "\x02\x05" + Int32Bytes(5));
  EXPECT_THROW(item.Load(bad), EReadError);
  EXPECT_EQ(item.Name, "keep");
  EXPECT_EQ(item.DataType, dtReal);
  EXPECT_EQ(*static_cast<double*>(item.Data), 3);

  // Lists nested beyond any sensible depth.
  std::string nested;
  // A level is an 18-byte unit: class index 0, count 1, two empty strings, a mode byte and the
  // list kind 0x13. The innermost list is empty, so the stream is complete and only its depth of
  // 200 can be the reason to refuse it.
  for (int i = 0; i < 200; ++i) nested += Int32Bytes(0) + Int32Bytes(1) + StringForm(u"") + StringForm(u"") + "\x02\x13";
  nested += Int32Bytes(0) + Int32Bytes(0);
  TMemoryStream deep2(nested);
  void* list = nullptr;
  NewDataValue(list, dtCompound);
  EXPECT_THROW(ReadDataValue(list, dtCompound, deep2), EReadError);
  FreeDataValue(list, dtCompound);
}

TEST(TypedData, FuzzedStreams) {
  // Truncations and random byte changes of valid streams either load or
  // fail with EReadError; nothing else happens (the sanitizer builds check
  // memory).
  std::vector<std::string> seeds;
  for (int kind = 0; kind < 26; ++kind) {
    if (kind == dtBitmap || kind == dtFont) continue;
    seeds.push_back(SaveItem(*SampleItem(uint8_t(kind))));
  }
  // The fixed seed gives the same changes on every run, so a failure can be repeated.
  std::mt19937 gen(1234);
  int loaded = 0, refused = 0;
  for (const auto& seed : seeds) {
    // The cut stops one byte short of the full stream, so each prefix is incomplete and has to
    // throw.
    for (size_t cut = 0; cut < seed.size(); ++cut) {
      TMemoryStream s(seed.substr(0, cut));
      TVarData item;
      EXPECT_THROW(item.Load(s), EReadError) << cut;
    }
    for (int round = 0; round < 300; ++round) {
      std::string bytes = seed;
      const int changes = 1 + int(gen() % 4);
      for (int k = 0; k < changes; ++k) bytes[gen() % bytes.size()] = char(gen());
      TMemoryStream s(bytes);
      TVarData item;
      try {
        item.Load(s);
        ++loaded;
        TMemoryStream out;
        item.Save(out);  // whatever loaded can be written again
      } catch (const EReadError&) {
        ++refused;
      } catch (const EEncodingError&) {
        ++refused;
      }
    }
  }
  // Both outcomes must occur, or the rounds would have exercised only the loading or only the
  // refusing path.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}
