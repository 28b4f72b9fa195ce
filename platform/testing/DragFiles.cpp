// Drags files as a file manager does, for tests that drop them by real X
// input onto a program's window:
//
//   DragFiles PATH...
//
// shows a small window titled "Drag files"; a press of the left button in
// it starts a drag of the paths (as file URLs) that follows the pointer
// (xdotool mousemove, mouseup) and ends where the button is released. The
// program prints the action the target took and ends five seconds after
// the drop, once the target has read the data.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle("Drag files");
        resize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction taken = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("%s\n", taken == Qt::IgnoreAction ? "ignored" : "taken");
        std::fflush(stdout);
        // The target asks for the data once it has the drop, after the drag
        // is over here: the source stays to answer.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    if (urls.isEmpty()) {
        std::fprintf(stderr, "usage: DragFiles PATH...\n");
        return 2;
    }
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    return app.exec();
}
