#pragma once
// How clipboard formats travel through Qt: the one mapping of formats onto
// MIME types, used by the system clipboard and by drag and drop alike. Text
// travels as text/plain, a registered format under its name, so that every
// program of the suite finds the others' data.
#include "platform/Clipboard.h"

#pragma GCC visibility push(default)

class QMimeData;
class QString;

namespace platform::ui {

// The MIME type of a format; empty for formats that cannot travel.
QString MimeTypeOfFormat(UINT format);
// The format a MIME type carries (registering the name it holds); 0 for a
// type that carries none of ours.
UINT FormatOfMimeType(const QString& mime);
// A new MIME object (the caller owns it) with every format of the package.
// Text goes without its terminator, as other programs expect.
QMimeData* MimeDataFromPackage(const platform::DataPackage& package);
// The formats of a MIME object, each with exactly the bytes it reports.
platform::DataPackage PackageFromMimeData(const QMimeData& data);

} // namespace platform::ui

#pragma GCC visibility pop
