// generated_documents.cpp: OpenImageDocument, OpenImageDocuments.
#include "editor/document/generated_documents.h"

#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/framework/doc_template.h"

// Builds the document through the template as File New does, then gives it the image; the title
// and the hint's refresh come after SetImage, so the views redraw with the new image rather than
// with none.
CPictrelDoc* OpenImageDocument(std::unique_ptr<RasterImage> image, const QString& title, long hint)
{
    CPictrelApp* app = theApp();
    if (!app || !app->m_pDocTemplate) return nullptr;
    auto* doc = qobject_cast<CPictrelDoc*>(app->m_pDocTemplate->OpenDocumentFile(QString()));
    if (!doc) return nullptr;  // note 2: the image goes with `image`
    doc->SetImage(std::move(image));
    doc->SetTitle(title);
    doc->UpdateAllViews(nullptr, hint);
    return doc;
}

// Keeps only the documents that cast to CPictrelDoc, in the order Documents() lists them; without
// an application instance the list is empty.
QList<CPictrelDoc*> OpenImageDocuments()
{
    QList<CPictrelDoc*> docs;
    CPictrelApp* app = theApp();
    if (!app) return docs;
    for (CDocument* d : app->Documents())
        if (auto* doc = qobject_cast<CPictrelDoc*>(d)) docs << doc;
    return docs;
}
