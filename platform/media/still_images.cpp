// Still images over QImageReader and QImageWriter.
#include "pl_media.h"

#include <algorithm>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QString>

namespace pl {

namespace {

// Whether a picture of the size may be decoded from a file of `file_bytes`: within the
// pixel limit, and, past a size any picture may have, within what the file's bytes can
// hold, so that a small file cannot make the reader take gigabytes or minutes.
bool still_image_size_allowed(const QSize& size, int64_t file_bytes)
{
    if (size.width() == -1 && size.height() == -1) return true;   // unknown until decoded; checked again then
    // A picture stored top down (a BMP) tells its height as a negative number: its size
    // is known all the same, and decoding a hostile one first took seconds.
    const int64_t pixels = std::abs(int64_t(size.width())) * std::abs(int64_t(size.height()));
    if (pixels > still_image_pixels_max) return false;
    return pixels * 4 <= std::max<int64_t>(still_image_bytes_any_file, still_image_bytes_per_file_byte * file_bytes);
}

} // namespace

bool still_image_read(const std::string& path, still_image& out, std::string& error)
{
    out = still_image {};
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    const int64_t file_bytes = QFileInfo(QString::fromStdString(path)).size();
    if (!still_image_size_allowed(size, file_bytes)) {
        error = "the image is too large";
        return false;
    }
    QImage image;
    if (!reader.read(&image)) {
        error = reader.errorString().toStdString();
        return false;
    }
    // A header may not tell the size before decoding (a bottom-up BMP, say): the
    // budget is kept before any further work.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 ||
        !still_image_size_allowed(image.size(), file_bytes)) {
        error = "the image is empty or too large";
        return false;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    out.width = image.width();
    out.height = image.height();
    out.row_bytes = out.width * 4;
    out.pixels.resize(size_t(out.row_bytes) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* to = out.pixels.data() + size_t(y) * size_t(out.row_bytes);
        for (int x = 0; x < out.width; ++x) {
            const QRgb p = line[x];
            to[4 * x + 0] = uint8_t(qAlpha(p));
            to[4 * x + 1] = uint8_t(qRed(p));
            to[4 * x + 2] = uint8_t(qGreen(p));
            to[4 * x + 3] = uint8_t(qBlue(p));
        }
    }
    return true;
}

std::vector<std::string> still_image_formats()
{
    std::vector<std::string> names;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        std::string name = format.toLower().toStdString();
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

bool still_image_write(const std::string& path, const still_image& image, const std::string& format,
                       std::string& error)
{
    if (image.width <= 0 || image.height <= 0 || image.row_bytes < 4 * image.width ||
        int64_t(image.width) * int64_t(image.height) > still_image_pixels_max ||
        image.pixels.size() < size_t(image.row_bytes) * size_t(image.height)) {
        error = "the image is empty, too large or shorter than its size says";
        return false;
    }
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const uint8_t* from = image.pixels.data() + size_t(y) * size_t(image.row_bytes);
        // Our pixels carry no coverage (the alpha byte is cleared on the way in), so
        // every pixel is written opaque.
        for (int x = 0; x < image.width; ++x) line[x] = qRgb(from[4 * x + 1], from[4 * x + 2], from[4 * x + 3]);
    }
    QImageWriter writer(QString::fromStdString(path), QByteArray::fromStdString(format));
    if (!writer.write(picture)) {
        error = writer.errorString().toStdString();
        return false;
    }
    return true;
}

std::vector<std::string> still_image_write_formats()
{
    std::vector<std::string> names;
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        std::string name = format.toLower().toStdString();
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

bool png_thumbnail(const std::string& png, int max_side, std::string* thumbnail)
{
    if (!thumbnail || max_side < 1 || png.empty()) return false;
    QByteArray bytes(png.data(), qsizetype(png.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    if (!still_image_size_allowed(reader.size(), int64_t(png.size()))) return false;
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
    if (!still_image_size_allowed(image.size(), int64_t(png.size()))) return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    if (image.width() > max_side || image.height() > max_side)
        image = image.scaled(max_side, max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray encoded;
    QBuffer out(&encoded);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG")) return false;
    thumbnail->assign(encoded.constData(), size_t(encoded.size()));
    return true;
}

} // namespace pl
