/*
 * Declares every function the var tag dispatches to. All share the VAR_FUNCTION signature, so the
 * name table in var_tag.cpp can hold them as plain function pointers. Each reads its inputs from
 * the script block and writes its results through the context's variables under the given name.
 * Results are stored either as a single value or as name.field, or as name.0, name.1 ... with
 * name.size. A function whose subsystem is null returns early, so the variable keeps whatever
 * value it had.
 */
#pragma once
// The functions of the var tag, grouped by the file that implements them.
#include "vars/var_tag.h"

namespace velnora::var {

// var_tag.cpp: the store itself.
void varExist(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Erases the variable called name; an empty name erases every variable except system names.
void remove(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Only sets name.size to 0; any name.0, name.1 ... entries already stored are left in place.
void array(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Draws 0-65535, or a value from min to max when either bound is given.
void random(const CScriptBlock&, CVarTagContext&, const std::string& name);
void os(const CScriptBlock&, CVarTagContext&, const std::string& name);
void exeParameter(const CScriptBlock&, CVarTagContext&, const std::string& name);

// var_text.cpp: strings and encodings.
void length(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Stores the byte offset of the first match, or -1.
void find(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Negative values, or a range past the end of source, report an error and store nothing.
void substr(const CScriptBlock&, CVarTagContext&, const std::string& name);
void implode(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Splits source on a delimiter (default ",") with an escape text (default backslash) into a list.
void explode(const CScriptBlock&, CVarTagContext&, const std::string& name);
void convertEncoding(const CScriptBlock&, CVarTagContext&, const std::string& name);
void toUtf8(const CScriptBlock&, CVarTagContext&, const std::string& name);
void toSjis(const CScriptBlock&, CVarTagContext&, const std::string& name);
void characterReference(const CScriptBlock&, CVarTagContext&, const std::string& name);
void urlEncode(const CScriptBlock&, CVarTagContext&, const std::string& name);
void urlDecode(const CScriptBlock&, CVarTagContext&, const std::string& name);
void base64(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Keys shorter than 20 bytes give an empty string.
void hmacSha1Base64(const CScriptBlock&, CVarTagContext&, const std::string& name);

// var_files.cpp: time and files.
void date(const CScriptBlock&, CVarTagContext&, const std::string& name);
// Stores the current time cut to its low 32 bits.
void unixTime(const CScriptBlock&, CVarTagContext&, const std::string& name);
void fileExists(const CScriptBlock&, CVarTagContext&, const std::string& name);
void fileUpdateTime(const CScriptBlock&, CVarTagContext&, const std::string& name);
void fileCrc(const CScriptBlock&, CVarTagContext&, const std::string& name);

// var_query.cpp: the window, message layers, backlog, layers, sounds, fonts.
void screenWidth(const CScriptBlock&, CVarTagContext&, const std::string& name);
void screenHeight(const CScriptBlock&, CVarTagContext&, const std::string& name);
void fullscreen(const CScriptBlock&, CVarTagContext&, const std::string& name);
void minimize(const CScriptBlock&, CVarTagContext&, const std::string& name);
void messageLayerWidth(const CScriptBlock&, CVarTagContext&, const std::string& name);
void messageLayerHeight(const CScriptBlock&, CVarTagContext&, const std::string& name);
void messageLayerLineWidth(const CScriptBlock&, CVarTagContext&, const std::string& name);
void messageTags(const CScriptBlock&, CVarTagContext&, const std::string& name);
void backlogSize(const CScriptBlock&, CVarTagContext&, const std::string& name);
void backlogTags(const CScriptBlock&, CVarTagContext&, const std::string& name);
void layerInfo(const CScriptBlock&, CVarTagContext&, const std::string& name);
void soundInfo(const CScriptBlock&, CVarTagContext&, const std::string& name);
void font(const CScriptBlock&, CVarTagContext&, const std::string& name);

// Stores a list as name.0 ... and name.size.
void storeList(CVelnoraVariables& variables, const std::string& name, const std::vector<std::string>& items);

} // namespace velnora::var
