#pragma once
// The functions of the var tag, grouped by the file that implements them.
#include "vars/var_tag.h"

namespace velnora::var {

// var_tag.cpp: the store itself.
void varExist(const CTagParameters&, CVarTagContext&, const std::string& name);
void remove(const CTagParameters&, CVarTagContext&, const std::string& name);
void array(const CTagParameters&, CVarTagContext&, const std::string& name);
void random(const CTagParameters&, CVarTagContext&, const std::string& name);
void os(const CTagParameters&, CVarTagContext&, const std::string& name);
void exeParameter(const CTagParameters&, CVarTagContext&, const std::string& name);

// var_text.cpp: strings and encodings.
void length(const CTagParameters&, CVarTagContext&, const std::string& name);
void find(const CTagParameters&, CVarTagContext&, const std::string& name);
void substr(const CTagParameters&, CVarTagContext&, const std::string& name);
void implode(const CTagParameters&, CVarTagContext&, const std::string& name);
void explode(const CTagParameters&, CVarTagContext&, const std::string& name);
void convertEncoding(const CTagParameters&, CVarTagContext&, const std::string& name);
void toUtf8(const CTagParameters&, CVarTagContext&, const std::string& name);
void toSjis(const CTagParameters&, CVarTagContext&, const std::string& name);
void characterReference(const CTagParameters&, CVarTagContext&, const std::string& name);
void urlEncode(const CTagParameters&, CVarTagContext&, const std::string& name);
void urlDecode(const CTagParameters&, CVarTagContext&, const std::string& name);
void base64(const CTagParameters&, CVarTagContext&, const std::string& name);
void hmacSha1Base64(const CTagParameters&, CVarTagContext&, const std::string& name);

// var_files.cpp: time and files.
void date(const CTagParameters&, CVarTagContext&, const std::string& name);
void unixTime(const CTagParameters&, CVarTagContext&, const std::string& name);
void fileExists(const CTagParameters&, CVarTagContext&, const std::string& name);
void fileUpdateTime(const CTagParameters&, CVarTagContext&, const std::string& name);
void fileCrc(const CTagParameters&, CVarTagContext&, const std::string& name);

// var_query.cpp: the window, message layers, backlog, layers, sounds, fonts.
void screenWidth(const CTagParameters&, CVarTagContext&, const std::string& name);
void screenHeight(const CTagParameters&, CVarTagContext&, const std::string& name);
void fullscreen(const CTagParameters&, CVarTagContext&, const std::string& name);
void minimize(const CTagParameters&, CVarTagContext&, const std::string& name);
void messageLayerWidth(const CTagParameters&, CVarTagContext&, const std::string& name);
void messageLayerHeight(const CTagParameters&, CVarTagContext&, const std::string& name);
void messageLayerLineWidth(const CTagParameters&, CVarTagContext&, const std::string& name);
void messageTags(const CTagParameters&, CVarTagContext&, const std::string& name);
void backlogSize(const CTagParameters&, CVarTagContext&, const std::string& name);
void backlogTags(const CTagParameters&, CVarTagContext&, const std::string& name);
void layerInfo(const CTagParameters&, CVarTagContext&, const std::string& name);
void soundInfo(const CTagParameters&, CVarTagContext&, const std::string& name);
void font(const CTagParameters&, CVarTagContext&, const std::string& name);

// Stores a list as name.0 ... and name.size.
void storeList(CVelnoraVariables& variables, const std::string& name, const std::vector<std::string>& items);

} // namespace velnora::var
