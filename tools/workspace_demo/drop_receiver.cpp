// Another program to drop on, for trying drags out of the program under a bare X server:
// a window that takes any drop and prints what came (MIME types, files, the image's
// size), then exits. Usage: drop_receiver [X Y] (where its window goes on the screen).
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <cstdio>

namespace {

class Receiver : public QLabel {
public:
    Receiver() : QLabel("Drop here")
    {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setWindowTitle("Drop receiver");
        resize(300, 300);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        const QMimeData* data = e->mimeData();
        for (const QString& format : data->formats())
            std::printf("format %s (%lld bytes)\n", qPrintable(format), (long long)data->data(format).size());
        for (const QUrl& url : data->urls()) {
            const QFileInfo file(url.toLocalFile());
            std::printf("file %s (%lld bytes)\n", qPrintable(url.toString()), (long long)file.size());
        }
        if (data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            std::printf("image %d x %d\n", image.width(), image.height());
        }
        std::fflush(stdout);
        e->acceptProposedAction();
        QApplication::quit();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Receiver receiver;
    if (argc >= 3) receiver.move(QString(argv[1]).toInt(), QString(argv[2]).toInt());
    receiver.show();
    return app.exec();
}
