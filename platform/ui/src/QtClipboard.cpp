// The system clipboard behind the platform's clipboard service. Each format
// travels as a MIME type: text as text/plain, a registered format under its
// name, so that every program of the suite finds the others' data.
#include "platform/Clipboard.h"
#include "platform/ui/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::ui {

QString MimeTypeOfFormat(UINT format)
{
    if (format == CF_TEXT)
        return QStringLiteral("text/plain");
    CString name = platform::GetClipboardFormatName(format);
    if (name.IsEmpty())
        return QString();
    QString safe;
    for (unsigned char c : name.str())
        safe += (std::isalnum(c) || c == '.' || c == '-' || c == '_') ? QChar(c) : QChar('_');
    return QStringLiteral("application/x-velt-") + safe;
}

namespace {

class QtClipboardService : public platform::ClipboardService {
public:
    BOOL SetPackage(const platform::DataPackage& package) override
    {
        auto* data = new QMimeData;
        for (UINT f : package.Formats()) {
            QString mime = MimeTypeOfFormat(f);
            if (mime.isEmpty())
                continue;
            const platform::ByteBuffer* b = package.GetData(f);
            QByteArray bytes(reinterpret_cast<const char*>(b->data()), static_cast<qsizetype>(b->size()));
            if (f == CF_TEXT) {
                // Others expect text without our terminator.
                qsizetype nul = bytes.indexOf('\0');
                if (nul >= 0)
                    bytes.truncate(nul);
            }
            data->setData(mime, bytes);
        }
        QGuiApplication::clipboard()->setMimeData(data);
        return TRUE;
    }

    BOOL IsFormatAvailable(UINT format) override
    {
        QString mime = MimeTypeOfFormat(format);
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        return !mime.isEmpty() && d && d->hasFormat(mime);
    }

    BOOL GetData(UINT format, platform::ByteBuffer& bytes) override
    {
        QString mime = MimeTypeOfFormat(format);
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        if (mime.isEmpty() || !d || !d->hasFormat(mime))
            return FALSE;
        // Exactly the bytes the clipboard reports; readers stop at its end.
        QByteArray b = d->data(mime);
        bytes.assign(reinterpret_cast<const BYTE*>(b.constData()), reinterpret_cast<const BYTE*>(b.constData()) + b.size());
        return TRUE;
    }

    BOOL Empty() override
    {
        QGuiApplication::clipboard()->clear();
        return TRUE;
    }
};

} // namespace

void InstallQtClipboard() { platform::SetClipboardService(std::make_shared<QtClipboardService>()); }

} // namespace platform::ui
