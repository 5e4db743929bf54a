#pragma once

// Looks into receipt PDFs with the poppler tools, as someone checking the
// printed document from outside would.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace pdfprobe {

// Runs a poppler tool on the document; its standard output, or empty.
inline QString run(const QString& tool, const QByteArray& pdf, QStringList args = {}) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    f.close();
    args << path;
    if (tool == QLatin1String("pdftotext"))
        args << QStringLiteral("-");
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text with white space, direction marks and Arabic vowel signs taken out:
// the extracted text layer splits and reorders those, the letters stay.
inline QString squeeze(QString text) {
    static const QRegularExpression noise(
        QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}"
                       "\\x{064B}-\\x{065F}\\x{0670}]"));
    return text.remove(noise);
}

inline QString text(const QByteArray& pdf) {
    return squeeze(run(QStringLiteral("pdftotext"), pdf));
}

} // namespace pdfprobe
