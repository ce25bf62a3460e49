// velnora-pack: builds, lists and unpacks pack archives.
//   velnora-pack create [--version=N] [--encoding=sjis] OUT DIR
//   velnora-pack list ARCHIVE
//   velnora-pack cat [--raw] ARCHIVE NAME
//   velnora-pack extract ARCHIVE DIR
// Every command takes --archive-key=HEX (or VELNORA_ARCHIVE_KEY): the index
// sequence of versions 3, 5, 7 and 9 when it is not ours.
// Exit status: 0 success, 1 missing or unreadable input, 2 usage error.
#include "base/encoding.h"
#include "fs/file.h"
#include "fs/file_context.h"
#include "fs/file_system.h"
#include "fs/host_path.h"
#include "fs/pack_file.h"
#include "fs/pack_format.h"
#include "os/environment.h"
#include "pack/writer/pack_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace velnora;

// The exit statuses promised in the header comment; usage and fail are the only places that return
// the non-zero ones.
constexpr int EXIT_OK = 0;
constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;

// Prints the synopsis to standard error and returns EXIT_USAGE, so any caller can end with `return
// usage();` and exit with status 2.
int usage()
{
    std::fputs("usage: velnora-pack create [--version=N] [--encoding=sjis] OUT DIR\n"
               "       velnora-pack list ARCHIVE\n"
               "       velnora-pack cat [--raw] ARCHIVE NAME\n"
               "       velnora-pack extract ARCHIVE DIR\n"
               "every command also takes --archive-key=HEX (40 hex digits; or VELNORA_ARCHIVE_KEY)\n",
               stderr);
    return EXIT_USAGE;
}

// Prefixes the message with the tool name and returns EXIT_INPUT; extract keeps going and
// remembers it, the other commands return it at once.
int fail(const std::string& message)
{
    std::fprintf(stderr, "velnora-pack: %s\n", message.c_str());
    return EXIT_INPUT;
}

bool readWhole(CFile& file, std::string& bytes)
{
    // Sizes the buffer from file.size() and succeeds only when a single read fills all of it; a
    // negative size counts as failure.
    int64_t size = file.size();
    if (size < 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    return file.read(bytes.data(), bytes.size()) == bytes.size();
}

std::string entryName(std::string_view name)
{
    // Archive names separate folders with '\', so a host-style "img/a.png" becomes "img\a.png";
    // names that already use backslashes are unchanged.
    std::string out(name);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// A game's file context reading archives made with `key`.
std::shared_ptr<CFileContext> filesWith(const PACK_INDEX_KEY& key)
{
    // Each call makes a new context, so the key set here applies only to files opened through it.
    auto files = std::make_shared<CFileContext>();
    files->setIndexKey(key);
    return files;
}

int create(const std::vector<std::string>& args, const PACK_INDEX_KEY& key)
{
    // Options and the two positional arguments may come in any order; without --version an archive
    // of version 8 is built.
    int version = 8;
    ENCODING names = ENCODING_UTF8;
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        if (arg.rfind("--version=", 0) == 0) {
            std::string digits = arg.substr(10);
            // Exactly one digit is taken, so "--version=10" or an empty value is a usage error;
            // every single digit is a version buildPackArchive accepts.
            if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9')
                return usage();
            version = digits[0] - '0';
        } else if (arg == "--encoding=sjis") {
            names = ENCODING_SJIS;
        } else if (arg == "--encoding=utf8") {
            names = ENCODING_UTF8;
        } else if (arg.rfind("--", 0) == 0) {
            // Any other option, including an unknown --encoding value, is a usage error.
            return usage();
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.size() != 2)
        return usage();
    const std::string& out = rest[0];
    std::filesystem::path root(rest[1]);
    std::error_code error;
    // The error_code form does not throw; a missing path and a failed check both end with "no such
    // folder".
    if (!std::filesystem::is_directory(root, error))
        return fail("no such folder: " + rest[1]);
    std::vector<std::filesystem::path> paths;
    // The non-throwing increment sets error instead, and the loop stops at the first error so the
    // check below fails the command rather than packing part of the tree.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Only regular files become entries; a failing is_regular_file also sets error and so ends
        // the walk.
        if (it->is_regular_file(error))
            paths.push_back(it->path());
    }
    if (error)
        return fail("cannot list " + rest[1]);
    std::vector<SPackEntry> entries;
    const auto files = std::make_shared<CFileContext>();
    for (const auto& path : paths) {
        CFile file(files);
        // Host files are always opened with UTF-8 paths; --encoding only changes the stored entry
        // names through guestName.
        file.setEncoding(ENCODING_UTF8);
        SPackEntry entry;
        // The path relative to DIR with '/' separators goes through guestName with the chosen
        // encoding and then gets backslashes, e.g. DIR/img/a.png is stored as "img\a.png".
        entry.name = entryName(guestName(path.lexically_relative(root).generic_string(), names));
        // A non-zero result from open counts as failure, and one unreadable file stops the whole
        // archive.
        if (file.open(path.string()) || !readWhole(file, entry.bytes))
            return fail("cannot read " + path.string());
        entries.push_back(std::move(entry));
    }
    // Sorting by the stored name in byte order makes the layout independent of the directory walk
    // order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    // Base 0: the archive sits at the start of its own file.
    auto archive = buildPackArchive(entries, version, 0, key);
    if (!archive)
        return fail("cannot build a version " + std::to_string(version) + " archive of " + rest[1]);
    std::FILE* stream = nullptr;
    if (createPathFile(out, &stream, ENCODING_UTF8))
        return fail("cannot create " + out);
    bool written = std::fwrite(archive->data(), 1, archive->size(), stream) == archive->size();
    // fclose is checked too, since buffered bytes may fail to reach the file only when the stream
    // is closed.
    if (std::fclose(stream) != 0 || !written)
        return fail("cannot write " + out);
    return EXIT_OK;
}

int list(const std::vector<std::string>& args, const PACK_INDEX_KEY& key)
{
    // Exactly one argument, the archive path; names are printed one per line in the order
    // listArchive returns them.
    if (args.size() != 1)
        return usage();
    CPackFile file(filesWith(key));
    std::vector<std::string> names;
    if (file.listArchive(args[0], names))
        return fail("not a readable archive: " + args[0]);
    for (const std::string& name : names)
        std::printf("%s\n", name.c_str());
    return EXIT_OK;
}

int cat(const std::vector<std::string>& args, const PACK_INDEX_KEY& key)
{
    bool raw = false;
    std::vector<std::string> rest;
    // --raw may appear before or after the positional arguments; any other option is a usage
    // error.
    for (const std::string& arg : args) {
        if (arg == "--raw")
            raw = true;
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
            rest.push_back(arg);
    }
    if (rest.size() != 2)
        return usage();
    CPackFile file(filesWith(key));
    // NAME may be given with '/' and is turned into the archive's backslash spelling before
    // lookup.
    if (file.openEntry(rest[0], entryName(rest[1])))
        return fail("no entry " + rest[1] + " in " + rest[0]);
    // Raw mode is set after the entry is open and before anything is read from it.
    file.setRawMode(raw);
    std::string bytes;
    if (!readWhole(file, bytes))
        return fail("cannot read " + rest[1] + " in " + rest[0]);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // The bytes go to standard output unchanged; a failed flush is reported and exits with status
    // 1.
    return std::fflush(stdout) == 0 ? EXIT_OK : fail("cannot write to standard output");
}

// Entry names come from the archive: refuse any that would leave the folder.
bool safeName(const std::string& name)
{
    // Splits on '\' and rejects a leading separator, any empty part (from doubled or trailing
    // separators), "." and ".."; e.g. "a\..\b" fails at "..", while "a\b" passes.
    if (name.empty() || name[0] == '\\')
        return false;
    size_t start = 0;
    // Using <= lets a trailing separator yield one more, empty, part, which is rejected; the loop
    // otherwise ends by the break at the last part.
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

int extract(const std::vector<std::string>& args, const PACK_INDEX_KEY& key)
{
    if (args.size() != 2)
        return usage();
    // One listing, then each entry is opened through its own CPackFile sharing one context, so a
    // bad entry is skipped and the rest are still written; the result is 1 if any entry failed,
    // else 0.
    const auto files = filesWith(key);
    CPackFile lister(files);
    std::vector<std::string> names;
    if (lister.listArchive(args[0], names))
        return fail("not a readable archive: " + args[0]);
    int status = EXIT_OK;
    for (const std::string& name : names) {
        CPackFile file(files);
        std::string bytes;
        if (!safeName(name)) {
            status = fail("skipped entry with an unsafe name: " + name);
            continue;
        }
        if (file.openEntry(args[0], name) || !readWhole(file, bytes)) {
            status = fail("cannot read " + name);
            continue;
        }
        std::FILE* stream = nullptr;
        // The output path joins DIR and the entry name with a backslash and hands the name to
        // createPathFile in the archive's spelling.
        if (createPathFile(args[1] + "\\" + name, &stream, ENCODING_UTF8)) {
            status = fail("cannot create " + name + " in " + args[1]);
            continue;
        }
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
        if (std::fclose(stream) != 0 || !written)
            status = fail("cannot write " + name);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    std::string command = argv[1];
    std::vector<std::string> args;
    // The environment gives the default key text; any --archive-key after the command replaces it,
    // the last one winning.
    std::optional<std::string> keyText = os::environmentVariable("VELNORA_ARCHIVE_KEY");
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--archive-key="))
            keyText = std::string(arg.substr(14));
        else
            args.emplace_back(arg);
    }
    PACK_INDEX_KEY key = defaultPackIndexKey();
    // An empty key text, from either source, keeps defaultPackIndexKey().
    if (keyText && !keyText->empty()) {
        std::optional<PACK_INDEX_KEY> parsed = parsePackIndexKey(*keyText);
        if (!parsed) {
            std::fputs("velnora-pack: the archive key needs 40 hexadecimal digits\n", stderr);
            // A malformed key is a usage error, status 2, after its own message.
            return usage();
        }
        key = *parsed;
    }
    // Only argv[1] names the command; anything unknown falls through to usage.
    if (command == "create")
        return create(args, key);
    if (command == "list")
        return list(args, key);
    if (command == "cat")
        return cat(args, key);
    if (command == "extract")
        return extract(args, key);
    return usage();
}
