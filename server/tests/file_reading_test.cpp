// Reading files: what is missing against what cannot be read, and lines that are not UTF-8.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "common/util/file_io.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

TEST(FileReading, MissingIsToldFromUnreadable) {
    testing::TempDir dir;
    fs::create_directories(dir.path / "dossier");
    // A pipe in a file's place must not hold the server at the open.
    ASSERT_EQ(::mkfifo((dir.path / "tube").c_str(), 0600), 0);
    // The unnamed stream is destroyed at the end of the statement, which closes the file and puts
    // its five bytes in place before any read.
    std::ofstream(dir.path / "plein", std::ios::binary) << "12345";
    std::ofstream(dir.path / "fichier", std::ios::binary) << "x";
    struct Case {
        fs::path path;
        bool missing;
        std::string reason;
    };
    // A path that runs through a regular file counts as missing, like an absent one. A folder or a
    // pipe does exist, so it is reported as unreadable.
    const Case cases[] = {
        {dir.path / "absent", true, "No such file or directory"},
        {dir.path / "fichier" / "sous", true, "Not a directory"},
        {dir.path / "dossier", false, "Is a directory"},
        {dir.path / "tube", false, "ce n'est pas un fichier ordinaire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const auto read = read_file(c.path);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().missing, c.missing);
        EXPECT_EQ(read.error().reason, c.reason);
    }
    // Five bytes against a limit of 4 give an error, not the first four bytes. A limit equal to
    // the size still passes.
    const auto capped = read_file(dir.path / "plein", 4);
    ASSERT_FALSE(capped.has_value());
    EXPECT_EQ(capped.error().reason, "plus de 4 octets");
    EXPECT_EQ(read_file(dir.path / "plein", 5), (std::vector<uint8_t>{'1', '2', '3', '4', '5'}));
}

TEST(FileReading, ALineThatIsNotUtf8ReadsAsEmptyInItsPlace) {
    testing::TempDir dir;
    const fs::path file = dir.path / "lignes.txt";
    struct Case {
        std::string text, read;
        size_t bad, first;
    };
    const Case cases[] = {
        {"été\r\n1 2 3\n", "été\r\n1 2 3\n", 0, 0},
        {"a\n\xe9t\xe9\r\nb\n\xff", "a\n\nb\n", 2, 2},
        {"\xc3\n\xc3\xa9", "\n\xc3\xa9", 1, 1},  // a character cut by the line end is no character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Truncated each time, so nothing of a longer earlier case remains behind a shorter one.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const auto read = read_text_lines(file);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->text, c.read);
        EXPECT_EQ(read->bad_lines, c.bad);
        EXPECT_EQ(read->first_bad_line, c.first);
    }
}

}  // namespace
}  // namespace quervel
