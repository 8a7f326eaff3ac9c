// The print record read from any bytes: the replay of its fuzz corpus and a table of
// records the check must settle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_print_record.h"
#include "pt_print.h"

namespace {

// Fields as a file holds them (little-endian), the page format after them.
std::string record_bytes(int16_t margin, int16_t cell_width, int16_t title_width, const std::string& format)
{
    std::string bytes(60, '\0');
    for (int i = 0; i < 4; ++i) std::memcpy(&bytes[size_t(2 * i)], &margin, 2);
    std::memcpy(&bytes[20], &cell_width, 2);
    std::memcpy(&bytes[26], &title_width, 2);
    const int16_t body_height = 50;
    std::memcpy(&bytes[42], &body_height, 2);
    for (size_t at : {28, 29, 30, 31, 32, 44}) bytes[at] = 9;
    return bytes + format;
}

TEST(PrintRecords, TheFuzzCorpusAndATableOfRecordsReplay)
{
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TV_TEST_PRINT_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_print_record_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
    const std::string good = "page-format 1 landscape 0 paper 595 842 margins 36 36 36 36";
    const std::string cases[] = {
        "",
        record_bytes(24, 35, 50, good),
        record_bytes(24, 35, 50, "junk"),
        record_bytes(int16_t(0x1800), int16_t(0x2300), int16_t(0x3200), good),  // the other byte order
        record_bytes(24, 0, 50, good),
        record_bytes(-3, -35, 30000, "page-format 1 landscape 0 paper 595 842 margins 500 0 500 0"),
        record_bytes(24, 35, 50, std::string("page-format 1 ") + std::string(300, '9')),
    };
    for (const std::string& c : cases)
        fuzz_print_record_one(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    // Write the table as the corpus's seeds when asked.
    if (getenv("TV_FUZZ_SEEDS_WRITE"))
        for (size_t i = 0; i < std::size(cases); ++i)
            std::ofstream(std::filesystem::path(TV_TEST_PRINT_FUZZ_CORPUS) / ("seed_" + std::to_string(i) + ".bin"),
                          std::ios::binary)
                .write(cases[i].data(), std::streamsize(cases[i].size()));
}

} // namespace
