// generated_documents.h: documents that commands make from images without a file.
//
//   OpenImageDocument   a new document from the application's template, owning an image,
//                       titled, and refreshed with HINT_IMAGE_CHANGED (or the hint given)
//   OpenImageDocuments  every open document of every template, in creation order
//
// Notes:
//  1. The document is made as File New makes one (frame and view shown and activated), so it
//     has no path, is not modified and starts with an empty undo ring.
//  2. When no document can be made, the image is discarded and null is returned; the callers
//     go on without a message.
#pragma once

#include "editor/app/resource.h"
#include "kit/raster_image.h"

#include <QList>
#include <QString>

#include <memory>

class CPictrelDoc;

CPictrelDoc* OpenImageDocument(std::unique_ptr<RasterImage> image, const QString& title,
                               long hint = HINT_IMAGE_CHANGED);
QList<CPictrelDoc*> OpenImageDocuments();
