#pragma once

// Looks into receipt PDFs with the poppler tools, as someone checking the
// printed document from outside would.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace pdfprobe {

// Runs a poppler tool on the document; its standard output, or empty.
inline QString run(const QString& tool, const QByteArray& pdf, QStringList args = {}) {
#ifdef Q_OS_WIN
    // The Windows build's tests run under Wine, where the tools are the
    // Linux ones: the document goes where both sides can name it (Wine's Z:
    // is the Linux root), and Wine's "start /unix" runs a script that leaves
    // the tool's output and exit code in files (it passes neither back).
    QTemporaryDir dir(QStringLiteral("Z:/tmp/veltra-pdfprobe-XXXXXX"));
#else
    QTemporaryDir dir;
#endif
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    f.close();
    args << path;
    if (tool == QLatin1String("pdftotext"))
        args << QStringLiteral("-");
#ifdef Q_OS_WIN
    const QString unixDir = dir.path().mid(2);
    QString command = QStringLiteral("/usr/bin/") + tool;
    for (QString arg : args) {
        if (arg.startsWith(dir.path()))
            arg = arg.mid(2);
        command += QStringLiteral(" '") + arg.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                   QLatin1Char('\'');
    }
    QFile script(dir.filePath(QStringLiteral("run.sh")));
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write((command + QStringLiteral(" > ") + unixDir + QStringLiteral("/out; echo $? > ") +
                  unixDir + QStringLiteral("/rc.new; mv ") + unixDir + QStringLiteral("/rc.new ") +
                  unixDir + QStringLiteral("/rc\n"))
                     .toUtf8());
    script.close();
    QProcess p;
    p.start(QStringLiteral("start.exe"),
            {QStringLiteral("/wait"), QStringLiteral("/unix"), QStringLiteral("/bin/sh"),
             unixDir + QStringLiteral("/run.sh")});
    p.waitForFinished(30000);
    QFile rc(dir.filePath(QStringLiteral("rc")));
    for (int waited = 0; !rc.exists() && waited < 30000; waited += 20)
        QThread::msleep(20);
    if (!rc.open(QIODevice::ReadOnly) || rc.readAll().trimmed() != "0")
        return {};
    QFile out(dir.filePath(QStringLiteral("out")));
    return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
#else
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
#endif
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
