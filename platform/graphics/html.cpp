// HTML pages over QTextDocument: its HTML subset has no scripts, and every resource it
// asks for comes through loadResource, which reads local files only. So a hostile page
// can neither run code nor reach the network; at worst it shows local images.
#include <map>
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include "graphics_internal.h"
#include "pl_graphics.h"
#include "pl_html.h"

namespace pl {
namespace {

// Pages larger than this are not read: a preview has no use for them.
constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxResourceBytes = 32 * 1024 * 1024;

class LocalDocument : public QTextDocument {
public:
    // Grows in the order resources are asked for and is not emptied when another file is opened,
    // so it covers the page's whole life.
    std::vector<HtmlRequest> requests;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        // Keeps the name as the page wrote it, before it is resolved against the base URL.
        HtmlRequest request{name.toString().toStdString(), false};
        QVariant result;
        const QString path = local_path(name);
        if (!path.isEmpty()) {
            QFile file(path);
            // The size is checked before readAll, so an oversized file never gets into memory.
            if (QFileInfo(path).isFile() && file.size() <= kMaxResourceBytes && file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (type == QTextDocument::ImageResource) {
                    QImage image;
                    // Bytes that don't decode leave the result invalid, so a broken image is
                    // reported as not loaded, just like a missing one.
                    if (image.loadFromData(bytes)) result = image;
                } else if (type == QTextDocument::StyleSheetResource) {
                    result = QString::fromUtf8(bytes);
                }
            }
        }
        request.loaded = result.isValid();
        requests.push_back(request);
        return result;
    }

private:
    // The local file a resource names, relative to the page's folder; empty for any
    // other scheme.
    QString local_path(const QUrl& name) const
    {
        QUrl url = name;
        // With a base of /docs/a.html, "img/b.png" becomes /docs/img/b.png: resolving drops the
        // last segment of the base.
        if (url.isRelative()) url = baseUrl().resolved(name);
        if (!url.isLocalFile()) return {};
        return url.toLocalFile();
    }
};

// The document is held by pointer because a QTextDocument can be neither copied nor moved. After
// an open that adds to the history, the last history entry is the page on show.
struct Page {
    std::unique_ptr<LocalDocument> document = std::make_unique<LocalDocument>();
    std::vector<std::string> history;
    std::string path;
};

// Map nodes stay put when others are added or erased, so a pointer from page_get holds until its
// own page is disposed.
std::map<int32_t, Page>& pages()
{
    static std::map<int32_t, Page> all;
    return all;
}

// Counts up from 1 and does not go back on dispose, so an old id doesn't come to mean a newer
// page.
int32_t g_next_page = 1;

Page* page_get(int32_t page)
{
    auto it = pages().find(page);
    return it == pages().end() ? nullptr : &it->second;
}

bool read_page(const std::string& path, QString* html)
{
    QFile file(QString::fromStdString(path));
    if (!QFileInfo(file).isFile() || file.size() > kMaxPageBytes || !file.open(QIODevice::ReadOnly)) return false;
    *html = QString::fromUtf8(file.readAll());
    return true;
}

bool is_html_name(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

} // namespace

int32_t html_page_create()
{
    const int32_t id = g_next_page++;
    pages()[id];
    return id;
}

void html_page_dispose(int32_t page)
{
    pages().erase(page);
}

bool html_page_open(int32_t page, const std::string& path, bool add_to_history)
{
    Page* p = page_get(page);
    if (!p) return false;
    QString html;
    // Reading comes before clearing, so a failed open leaves the old page, path and history as
    // they were.
    if (!read_page(path, &html)) return false;
    p->document->clear();
    // Must be set before setHtml, since parsing can already ask for linked style sheets, and
    // relative names resolve against it.
    p->document->setBaseUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
    p->document->setHtml(html);
    p->path = path;
    if (add_to_history) p->history.push_back(path);
    return true;
}

std::string html_page_path(int32_t page)
{
    Page* p = page_get(page);
    return p ? p->path : std::string();
}

size_t html_page_history_count(int32_t page)
{
    Page* p = page_get(page);
    return p ? p->history.size() : 0;
}

bool html_page_back(int32_t page)
{
    Page* p = page_get(page);
    if (!p || p->history.size() < 2) return false;
    // The last entry is the current page: [a, b] becomes [a], and a is opened without being added
    // a second time.
    p->history.pop_back();
    return html_page_open(page, p->history.back(), false);
}

int32_t html_page_layout(int32_t page, int16_t width)
{
    Page* p = page_get(page);
    if (!p) return 0;
    // A negative width would tell QTextDocument not to wrap at all, so the least passed is 1.
    p->document->setTextWidth(width > 0 ? width : 1);
    return int32_t(p->document->size().height());
}

void html_page_draw(int32_t page, const Rect& r, int32_t scroll)
{
    Page* p = page_get(page);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!p || w <= 0 || h <= 0) return;
    // This lays the shared document out again, so later link lookups use this width.
    p->document->setTextWidth(w);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, -scroll);
    // The clip is in document coordinates: with scroll 100 and h 50, document rows 100 to 149 land
    // on image rows 0 to 49.
    p->document->drawContents(&painter, QRectF(0, scroll, w, h));
    painter.end();
    detail::image_draw_current(image, r);
}

// The point is in document coordinates at the last width laid out; the scroll offset is not added
// here.
std::string html_page_link_at(int32_t page, Point point)
{
    Page* p = page_get(page);
    if (!p) return {};
    return p->document->documentLayout()->anchorAt(QPointF(point.h, point.v)).toStdString();
}

bool html_page_link_follow(int32_t page, const std::string& link)
{
    Page* p = page_get(page);
    if (!p || link.empty()) return false;
    const QUrl url = p->document->baseUrl().resolved(QUrl(QString::fromStdString(link)));
    if (!url.isLocalFile()) return false;
    // The local path carries no fragment, so "a.html#part" opens a.html as a whole.
    const QString path = url.toLocalFile();
    if (!is_html_name(path)) return false;
    return html_page_open(page, path.toStdString(), true);
}

std::vector<HtmlRequest> html_page_requests(int32_t page)
{
    Page* p = page_get(page);
    return p ? p->document->requests : std::vector<HtmlRequest>{};
}

} // namespace pl
