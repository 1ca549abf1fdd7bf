// The text of a PDF document as poppler's pdftotext gives it, page by page (pages end with a
// form feed), and its number of pages.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>

namespace pelmora::test {

// Empty when pdftotext cannot be run or refuses the document.
inline QString PdfText(const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {};
    QProcess run;
    run.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
    if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit ||
        run.exitCode() != 0)
        return {};
    return QString::fromUtf8(run.readAllStandardOutput());
}

inline int PdfPages(const QString& text) {
    return static_cast<int>(text.count(QLatin1Char('\f')));
}

} // namespace pelmora::test
