// velnora-script: the scenario tool for authors and tests.
//   velnora-script dump [--charset=sjis|utf8] FILE
//   velnora-script compile [--charset=sjis|utf8] IN OUT
//   velnora-script eval [--charset=sjis|utf8] [--set NAME=VALUE]... EXPR
//   velnora-script lint [--charset=sjis|utf8] FOLDER
// Exit status: 0 success, 1 unreadable input or (lint) something reported,
// 2 usage error.
#include "dump.h"
#include "lint.h"

#include "base/encoding.h"
#include "fs/file_context.h"
#include "script/compiled_script.h"
#include "script/game_files.h"
#include "script/script_cache.h"
#include "vars/expr/compute.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velnora;

constexpr int EXIT_OK = 0;
constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;

int usage()
{
    std::fputs("usage: velnora-script dump [--charset=sjis|utf8] FILE\n"
               "       velnora-script compile [--charset=sjis|utf8] IN OUT\n"
               "       velnora-script eval [--charset=sjis|utf8] [--set NAME=VALUE]... EXPR\n"
               "       velnora-script lint [--charset=sjis|utf8] FOLDER\n",
               stderr);
    return EXIT_USAGE;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "velnora-script: %s\n", message.c_str());
    return EXIT_INPUT;
}

// Writes the raw bytes with fwrite rather than fputs, so embedded NUL bytes and non-UTF-8 output
// from dump or eval reach stdout unchanged.
void write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Reads the whole file in binary mode. nullopt means only that the file could not be opened; an
// empty file gives an empty string.
std::optional<std::string> readHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// positional keeps the non-option arguments in order, and sets keeps each --set pair in the order
// given. encoding stays UTF-8 unless a --charset option appears, and the last one given wins.
struct CArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> sets;
    ENCODING encoding = ENCODING_UTF8;
};

// Reads the options every command shares; false on a usage error.
bool parseArgs(int argc, char** argv, bool allowSet, CArgs& args)
{
    // Once a bare "--" is seen, every later argument is positional, so "-- --charset=sjis" passes
    // that text as a file name.
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Anything not starting with "--", including a lone "-", is positional.
        if (!options || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            args.positional.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--charset=sjis") {
            args.encoding = ENCODING_SJIS;
        } else if (arg == "--charset=utf8") {
            args.encoding = ENCODING_UTF8;
        } else if (allowSet && arg == "--set" && i + 1 < argc) {
            std::string pair = argv[++i];
            size_t equals = pair.find('=');
            // Splits at the first '=': "a=b=c" gives value "b=c" and "NAME=" gives an empty value,
            // while "=x" or a pair without '=' is rejected.
            if (equals == std::string::npos || equals == 0)
                return false;
            args.sets.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else {
            return false;
        }
    }
    return true;
}

// Parses FILE as the engine does, with tag.ini from FILE's folder.
std::optional<CScriptData> parseFile(const std::string& file, ENCODING encoding)
{
    std::optional<std::string> bytes = readHostFile(file);
    if (!bytes)
        return std::nullopt;
    // For a bare name such as "x.iet", parent_path is empty, so tag.ini is looked up in the
    // current directory. Without the file, the parser's default tag table is used.
    std::optional<std::string> ini = readHostFile(std::filesystem::path(file).parent_path() / "tag.ini");
    return parseScript(*bytes, encoding, ini ? makeTagTable(*ini, encoding) : CVelnoraParser::TAG_TABLE());
}

int dump(const CArgs& args)
{
    if (args.positional.size() != 1)
        return usage();
    std::optional<CScriptData> script = parseFile(args.positional[0], args.encoding);
    if (!script)
        return fail("cannot read " + args.positional[0]);
    write(tool::dumpScript(*script));
    return EXIT_OK;
}

int compile(const CArgs& args)
{
    if (args.positional.size() != 2)
        return usage();
    std::optional<CScriptData> script = parseFile(args.positional[0], args.encoding);
    if (!script)
        return fail("cannot read " + args.positional[0]);
    // Parser messages are printed after the input name and do not stop compiling; the output is
    // still written.
    for (const auto& message : script->messages)
        std::fprintf(stderr, "%s%s\n", args.positional[0].c_str(), message.c_str());
    const std::string bytes = writeCompiledScript(*script);
    // The output is truncated before writing, so a failed write can leave a partial file behind.
    std::ofstream out(args.positional[1], std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
        return fail("cannot write " + args.positional[1]);
    return EXIT_OK;
}

int eval(const CArgs& args)
{
    if (args.positional.size() != 1)
        return usage();
    // Values from --set are stored as strings, and single quotes are made a quote character in
    // EXPR. eval always exits 0.
    CCompute compute(args.encoding);
    compute.addQuote('\'');
    for (const auto& [name, value] : args.sets)
        compute.setString(name, value);
    write(compute.compute(args.positional[0]) + "\n");
    return EXIT_OK;
}

int lint(const CArgs& args)
{
    if (args.positional.size() != 1)
        return usage();
    std::error_code error;
    // The folder is made absolute before changing into it, so the path handed to scenarioNames
    // stays valid after the directory change.
    const std::filesystem::path folder = std::filesystem::absolute(args.positional[0], error);
    if (error || !std::filesystem::is_directory(folder, error))
        return fail("not a folder: " + args.positional[0]);
    // lintGame works on the game in the current directory, which is why the tool moves into
    // FOLDER.
    std::filesystem::current_path(folder, error);
    if (error)
        return fail("cannot enter " + args.positional[0]);
    const auto files = std::make_shared<CFileContext>();
    // The pack is used only if root.pfs exists in the folder; an error from exists counts as
    // absent.
    if (std::filesystem::exists("root.pfs", error))
        files->setPackPath("root.pfs");
    bool reported = false;
    // Any reported line at all turns the exit status into EXIT_INPUT.
    for (const auto& line : tool::lintGame(files, tool::scenarioNames(files, folder))) {
        write(line + "\n");
        reported = true;
    }
    return reported ? EXIT_INPUT : EXIT_OK;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    CArgs args;
    // Options are parsed before the command is checked, so an unknown command with valid options
    // still ends in usage, and --set on any command but eval is a usage error.
    if (!parseArgs(argc, argv, command == "eval", args))
        return usage();
    if (command == "dump")
        return dump(args);
    if (command == "compile")
        return compile(args);
    if (command == "eval")
        return eval(args);
    if (command == "lint")
        return lint(args);
    return usage();
}
