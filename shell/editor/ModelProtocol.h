#pragma once
// The protocol of a model as RTF text: a header with a font table (Times)
// and a colour table (1 red, 2 dark blue), titles, sections with a hanging
// indent and lines of a bold dark-blue caption, a tab and a value. Every
// text put into it is escaped: "\", "{" and "}" get a backslash and each
// character beyond ASCII is written as "\uN?" (N a signed 16-bit unit), a
// run of them enclosed in a group of its own.

#include <string>

#include "platform/rtl/StringList.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::shell {

// Text as RTF content (see above); UTF-8 in, ASCII out.
std::string RtfEscape(const std::string& Text);

void AddProtocolHeader(TStringList& List);
void AddProtocolTitle(TStringList& List, const std::string& Text);
// A bold red heading line with a bottom border and a hanging indent of N
// twips with a tab stop at N.
void AddProtocolSection(TStringList& List, const std::string& LeftText, const std::string& RightText, int N);
void AddProtocolLine(TStringList& List, const std::string& Caption, const std::string& Value);
void AddProtocolParagraph(TStringList& List);

// The object's block: name, type, folder, equation type and state, the
// numbers of errors and warnings, the generation method and the state of
// the equations library.
void AddObjectProtocol(TStringList& List, model::TZQMBSObject& Model, int NErrors, int NWarnings);

// The whole protocol of a model: header, titles, the object's block and
// the closing brace, lines joined by CR LF.
std::string ModelProtocolRtf(model::TZQMBSObject& Model, int NErrors, int NWarnings);

}  // namespace zq::shell
