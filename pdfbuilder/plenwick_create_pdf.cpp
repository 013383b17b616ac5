// plenwick_create_pdf.cpp: CPlenwickDlg::OnCreatePdf, one PDF page per list row.
//
// Notes:
//  1. Every failure of the PDF layer, the unopenable output and a row without a type end in
//     one place with one message; the output is then left as it was before (the layer writes
//     a temporary file and renames it only when the document is complete).
//  2. The success message is shown, and closed, before the finished file is opened.
#include "pdfbuilder/plenwick_create_pdf.h"

#include "pdfbuilder/pdf_lib.h"
#include "pdfbuilder/plenwick_dlg.h"
#include "pdfbuilder/plenwick_ui.h"
#include "pdfbuilder/plenwick_wait_cursor.h"

#include <QApplication>
#include <QFile>

const char* ImageTypeOfPath(const QString& path)
{
    // Note 1: a hit at position 0 does not count.
    const auto holds = [&](const char* text) { return path.indexOf(QLatin1String(text)) > 0; };
    if (holds(".jpg") || holds(".JPG")) return "jpeg";
    if (holds(".tif") || holds(".TIF")) return "tiff";
    return "";
}

float ScaleOfImageType(int imageType)
{
    switch (imageType) {
    case 0: return 0.525f;
    case 1: return 0.42f;
    case 2: return 0.331f;
    case 3: return 0.264f;
    default: return 0.2358f;
    }
}

namespace {

// The output and row paths in the file system's bytes, without any length limit.
std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

void CPlenwickDlg::OnCreatePdf()
{
    if (RowCount() == 0) {
        Message(tr("您还没有图片！\n请先添加图片文件!", "create pdf"));
        return;
    }
    if (m_strSavePath.isEmpty()) {
        Message(tr("请先设置存放路径!"));
        return;
    }
    const QString savePath = m_strSavePath;
    try {
        WaitCursor wait;
        PdfLib pdf;
        pdf.SetParameter("binding", "C++");
        pdf.SetParameter("compatibility", "1.4");
        if (pdf.OpenFile(NativePath(savePath)) == -1) throw PdfLibException(kPdfErrIO, "打开文件出错!");
        const float scale = ScaleOfImageType(m_nImageType);
        for (int i = 0; i < RowCount(); ++i) {
            pdf.BeginPage(kPageWidth, kPageHeight);
            const QString path = ItemText(i, 1);
            const std::string type = ImageTypeOfPath(path);
            if (type.empty())
                throw PdfLibException(kPdfErrValue, "neither JPEG nor TIFF by its name: " + NativePath(path));
            const int image = pdf.OpenImageFile(type, NativePath(path), "", 1);
            pdf.PlaceImage(image, 0.0f, 0.0f, scale);
            pdf.CloseImage(image);
            pdf.EndPage();
        }
        pdf.Close();
        wait.Release();
        Message(tr("操作成功!"));
    } catch (const std::exception& e) {
        // Note 1; the reason goes to the terminal for whoever started the program there.
        qWarning("plenwick: %s", e.what());
        Message(tr("操作失败!请重启后再试!"));
        return;
    } catch (...) {
        Message(tr("操作失败!请重启后再试!"));
        return;
    }
    PlenwickUi::Current().ShellOpen(savePath);  // note 2
}
