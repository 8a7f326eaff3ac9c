// Still images over QImageReader and QImageWriter.
#include "pl_media.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QMimeType>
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

bool still_image_read(const std::string& path, still_image& out, std::string& error, bool* recognised)
{
    out = still_image {};
    if (recognised) *recognised = false;
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    if (recognised) *recognised = reader.canRead();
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

namespace {

bool still_image_well_formed(const still_image& image)
{
    return image.width > 0 && image.height > 0 && image.row_bytes >= 4 * image.width &&
           int64_t(image.width) * int64_t(image.height) <= still_image_pixels_max &&
           image.pixels.size() >= size_t(image.row_bytes) * size_t(image.height);
}

QImage qimage_of(const still_image& image)
{
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const uint8_t* from = image.pixels.data() + size_t(y) * size_t(image.row_bytes);
        // Our pixels carry no coverage (the alpha byte is cleared on the way in), so
        // every pixel is written opaque.
        for (int x = 0; x < image.width; ++x) line[x] = qRgb(from[4 * x + 1], from[4 * x + 2], from[4 * x + 3]);
    }
    return picture;
}

// The picture framed by a one-pixel black line, scaled down to fit the side, as PNG.
bool thumbnail_png_of(QImage image, int max_side, std::string* thumbnail)
{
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

} // namespace

bool still_image_write(const std::string& path, const still_image& image, const std::string& format,
                       std::string& error)
{
    if (!still_image_well_formed(image)) {
        error = "the image is empty, too large or shorter than its size says";
        return false;
    }
    const QImage picture = qimage_of(image);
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

std::vector<still_image_format_group> still_image_format_groups(bool writers)
{
    const std::vector<std::string> all = writers ? still_image_write_formats() : still_image_formats();
    const QList<QByteArray> mime_types =
        writers ? QImageWriter::supportedMimeTypes() : QImageReader::supportedMimeTypes();
    std::vector<still_image_format_group> groups;
    std::vector<std::string> taken;
    auto add_unique = [](std::vector<std::string>& list, const std::string& item) {
        if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    };
    QMimeDatabase database;
    for (const QByteArray& mime : mime_types) {
        const QList<QByteArray> formats =
            writers ? QImageWriter::imageFormatsForMimeType(mime) : QImageReader::imageFormatsForMimeType(mime);
        still_image_format_group group;
        for (const QByteArray& format : formats) {
            const std::string name = format.toLower().toStdString();
            // A name listed under two MIME types belongs to the first.
            if (name.empty() || std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
            if (std::find(all.begin(), all.end(), name) == all.end()) continue;
            add_unique(group.names, name);
        }
        if (group.names.empty()) continue;
        for (const std::string& name : group.names) taken.push_back(name);
        // The name the MIME type itself uses comes first ("jpeg" of image/jpeg, "tiff"
        // of image/tiff), so that a format keeps the code it has always had.
        const std::string mime_text = mime.toLower().toStdString();
        const std::string subtype = mime_text.substr(mime_text.find('/') + 1);
        const auto own = std::find(group.names.begin(), group.names.end(), subtype);
        if (own != group.names.end()) std::rotate(group.names.begin(), own, own + 1);
        group.mime_type = mime.toStdString();
        const QMimeType type = database.mimeTypeForName(QString::fromLatin1(mime));
        group.description = type.isValid() ? type.comment().toStdString() : std::string();
        group.extensions = group.names;
        if (type.isValid())
            for (const QString& suffix : type.suffixes()) add_unique(group.extensions, suffix.toLower().toStdString());
        groups.push_back(std::move(group));
    }
    for (const std::string& name : all) {
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
        still_image_format_group group;
        group.names = {name};
        group.extensions = {name};
        taken.push_back(name);
        groups.push_back(std::move(group));
    }
    for (still_image_format_group& group : groups) {
        if (!group.description.empty()) continue;
        group.description = group.names.front();
        for (char& c : group.description) c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return groups;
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
    return thumbnail_png_of(image, max_side, thumbnail);
}

bool still_image_thumbnail(const still_image& image, int max_side, std::string* thumbnail)
{
    if (!thumbnail || max_side < 1 || !still_image_well_formed(image)) return false;
    return thumbnail_png_of(qimage_of(image), max_side, thumbnail);
}

} // namespace pl
