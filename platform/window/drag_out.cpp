// Drags that leave the program: the program's drag handed to Qt's drag and drop.
#include "pl_drag.h"

#include <QByteArray>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "pl_text_edit.h"
#include "pl_window_internal.h"

namespace pl {

namespace {

constexpr uint32_t kPicture = 0x50494354;  // 'PICT'
constexpr uint32_t kFile = 0x68667320;     // 'hfs '
// The largest side of the picture shown under the pointer while the drag goes on.
constexpr int kDragImageSide = 160;

// While this is on, drag_out records the content and starts no real drag. g_capture_taken is the
// answer it then gives, and g_captured tells whether g_last holds a drag.
bool g_capture = false;
bool g_capture_taken = true;
bool g_captured = false;
DragContent g_last;

// The folder of this run that holds the pictures' files; removed with the program.
QTemporaryDir* picture_folder()
{
    // Made when the first picture is dragged and kept for later ones. A folder that could not be
    // created is not tried again: the invalid object stays and later calls return null too.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tervaly-drag-XXXXXX");
    return folder->isValid() ? folder.get() : nullptr;
}

// A name the file manager can show: no folder separators, no control characters, no
// hidden file.
QString file_name_of(const std::string& name)
{
    QString text = QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
    // For the name "../a/b" the separators turn into dashes, giving "..-a-b", and the leading dots
    // then go, leaving "-a-b" and the file "-a-b.png".
    for (QChar& c : text)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127) c = u'-';
    while (text.startsWith(u'.')) text.remove(0, 1);
    // Tested after the dots are removed, so a name made of dots alone also becomes "Picture".
    if (text.isEmpty()) text = QStringLiteral("Picture");
    // The cut is made before the extension is added, so a long name keeps its ".png".
    return text.left(200) + QStringLiteral(".png");
}

// Refuses the program's own drag when it comes back over the workspace.
class OwnDropRefusal : public QObject {
public:
    explicit OwnDropRefusal(QObject* source) : source_(source) {}

protected:
    // Returning true keeps the event from the workspace's own drop handlers, which would otherwise
    // accept the dragged files and open them.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Qt's drag-enter and drag-move events both derive from QDropEvent, so this one cast
            // holds for all three cases.
            auto* drop = static_cast<QDropEvent*>(e);
            // The source is null for a drag from another program, so those drags pass on to the
            // workspace as usual.
            if (drop->source() != source_) break;
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    // Compared by address and never used otherwise; not owned.
    QObject* source_;
};

} // namespace

bool workspace_contains(Point global)
{
    detail::ensure();
    if (!detail::g_workspace) return false;
    // The rectangle starts at 0,0 and excludes its far edges: in a workspace 800 wide, h 799 is
    // inside and 800 is not.
    return QRect(QPoint(0, 0), detail::g_workspace->size()).contains(global.h, global.v);
}

// Builds everything in a local value and hands it over at the end, so *content is untouched when
// the result is false.
bool drag_out_content(const std::vector<DragFlavour>& flavours, const std::string& name, DragContent* content)
{
    DragContent made;
    for (const DragFlavour& flavour : flavours) {
        // The data of a file flavour is the path itself. It joins the file list and gets no format
        // of its own.
        if (flavour.type == kFile) {
            if (!flavour.data.empty()) made.files.push_back(flavour.data);
            continue;
        }
        made.formats.emplace_back(clipboard_mime_type(flavour.type), flavour.data);
        // An empty picture still yields its format entry, but no file is written for it.
        if (flavour.type != kPicture || flavour.data.empty()) continue;
        QTemporaryDir* folder = picture_folder();
        if (!folder) return false;
        const QString path = folder->filePath(file_name_of(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const qint64 written = file.write(flavour.data.data(), qint64(flavour.data.size()));
        file.close();
        // A short write, as on a full disk, removes the partial file so that no receiver is handed
        // a broken picture.
        if (written != qint64(flavour.data.size())) {
            QFile::remove(path);
            return false;
        }
        made.files.push_back(path.toStdString());
    }
    if (!made.files.empty()) {
        std::string list;
        for (const std::string& file : made.files)
            list += QUrl::fromLocalFile(QString::fromStdString(file)).toEncoded().toStdString() + "\r\n";
        made.formats.emplace_back("text/uri-list", list);
    }
    if (made.formats.empty()) return false;
    *content = std::move(made);
    return true;
}

bool drag_out(const std::vector<DragFlavour>& flavours, const std::string& name)
{
    detail::ensure();
    DragContent content;
    if (!drag_out_content(flavours, name, &content)) return false;
    // Capture comes after the content is built, so tests go through the same conversion and file
    // writing, and a failed build is not recorded.
    if (g_capture) {
        g_last = content;
        g_captured = true;
        detail::st().button_down = false;
        return g_capture_taken;
    }
    if (!detail::g_workspace) return false;
    // The drag object takes over this data at setMimeData and frees it with itself.
    auto* data = new QMimeData;
    QImage picture;
    for (const auto& [type, bytes] : content.formats) {
        // setUrls below supplies this format from the file list, so the ready-made text is not set
        // as well.
        if (type == "text/uri-list") continue;
        data->setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
        if (type == clipboard_mime_type(kPicture))
            picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG");
    }
    // Offers the decoded picture beside the raw bytes, for receivers that ask for an image and not
    // for a given format.
    if (!picture.isNull()) data->setImageData(picture);
    QList<QUrl> urls;
    for (const std::string& file : content.files) urls.append(QUrl::fromLocalFile(QString::fromStdString(file)));
    if (!urls.isEmpty()) data->setUrls(urls);

    auto* drag = new QDrag(detail::g_workspace);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        // Only larger pictures are scaled: 640 by 320 is shown as 160 by 80 with the hot spot at
        // 80, 40, while a small one keeps its size.
        const QImage shown = picture.width() > kDragImageSide || picture.height() > kDragImageSide
                                 ? picture.scaled(kDragImageSide, kDragImageSide, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation)
                                 : picture;
        drag->setPixmap(QPixmap::fromImage(shown));
        drag->setHotSpot(QPoint(shown.width() / 2, shown.height() / 2));
    }
    // The filter lives on the stack. It must stay installed for the whole of exec, which returns
    // when the drag is over, and be removed before this function ends.
    OwnDropRefusal refusal(detail::g_workspace);
    detail::g_workspace->installEventFilter(&refusal);
    const Qt::DropAction done = drag->exec(Qt::CopyAction, Qt::CopyAction);
    detail::g_workspace->removeEventFilter(&refusal);
    drag->deleteLater();
    // The drop took the button's release.
    detail::st().button_down = false;
    return done != Qt::IgnoreAction;
}

// Also forgets the previous capture, so test_drag_out_last answers false until the next drag.
void test_drag_out_capture(bool on, bool taken)
{
    g_capture = on;
    g_capture_taken = taken;
    g_captured = false;
    g_last = DragContent{};
}

// A null content just asks whether a drag was captured. Reading does not clear it.
bool test_drag_out_last(DragContent* content)
{
    if (!g_captured) return false;
    if (content) *content = g_last;
    return true;
}

} // namespace pl
