// Reading a printed PDF back with poppler's command-line tools: page count, the text
// of a page, and a page rendered to pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tv_test {

inline std::string command_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// "Pages:" of pdfinfo; -1 when the file is no PDF.
inline int pdf_page_count(const std::string& pdf)
{
    const std::string info = command_output("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::stoi(info.substr(at + 6));
}

// The text of one page (from 1), laid out as on the page.
inline std::string pdf_page_text(const std::string& pdf, int page)
{
    const std::string p = std::to_string(page);
    return command_output("pdftotext -layout -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null");
}

// One page rendered at `dpi` as grey levels, row by row.
struct PdfImage {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    int at(int x, int y) const { return grey[size_t(y) * size_t(width) + size_t(x)]; }
};

inline PdfImage pdf_page_image(const std::string& pdf, int page, int dpi, const std::string& stem)
{
    const std::string p = std::to_string(page);
    command_output("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + p + " -l " + p + " '" + pdf +
                   "' '" + stem + "' 2>/dev/null");
    PdfImage image;
    std::ifstream in(stem + ".pgm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    in.get();
    if (magic != "P5" || image.width <= 0 || image.height <= 0) return PdfImage{};
    image.grey.resize(size_t(image.width) * size_t(image.height));
    in.read(reinterpret_cast<char*>(image.grey.data()), std::streamsize(image.grey.size()));
    return image;
}

} // namespace tv_test
