#pragma once
// The office-file tests read what was written with independent Python
// readers (openpyxl, odfpy, python-docx, ezdxf) through
// data/office/inspect_office.py, which prints the file's content as JSON.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>


namespace zq::graphs::officetest {

// The reader module of each kind.
inline const char* ReaderModule(const std::string& Kind) {
  if (Kind == "xlsx") return "openpyxl";
  if (Kind == "ods") return "odf";
  if (Kind == "docx") return "docx";
  if (Kind == "docxchart") return "openpyxl";
  if (Kind == "odschart") return "xml";
  return "ezdxf";
}

inline std::string Python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(p) + " -c 'import sys' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

inline bool ReaderAvailable(const std::string& Kind) {
  const std::string py = Python();
  return !py.empty() &&
         std::system((py + " -c 'import " + ReaderModule(Kind) + "' >/dev/null 2>&1").c_str()) == 0;
}

// The JSON the reader prints; an empty object (and a test failure) when it
// fails to read the file.
inline QJsonObject Inspect(const std::string& Kind, const std::string& File) {
  const std::string cmd = Python() + " '" + std::string(ZQ_TEST_DATA_DIR) + "/office/inspect_office.py' " + Kind +
                          " '" + File + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  while (p && fgets(buf.data(), int(buf.size()), p.get())) out += buf.data();
  QJsonParseError err;
  const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(out), &err);
  EXPECT_EQ(err.error, QJsonParseError::NoError) << "the reader failed on " << File << ":\n" << out;
  return d.object();
}

#define ZQ_REQUIRE_READER(Kind) \
  if (!::zq::graphs::officetest::ReaderAvailable(Kind)) GTEST_SKIP() << "no Python reader for " << Kind

inline std::string S(const QJsonValue& v) { return v.toString().toStdString(); }

}  // namespace zq::graphs::officetest
