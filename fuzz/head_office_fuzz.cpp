// Feeds arbitrary rows to the readers of what the head office sends back: the
// owner's figures (the daily sums and the close rows) and the schema version.
// The input is the server's answers, one per statement in the order asked:
// answers split by 0x1d, rows by 0x1e, cells by 0x1f, a cell of one 0x00 byte
// is NULL; a server may send any text and any number of columns. A reader may
// only take the rows or give up; anything else (a crash, a sanitizer report)
// is a finding.

#include "core/branches/branch_schema.h"
#include "core/branches/owner_figures.h"

#include <QByteArrayList>
#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Defined beside the client library's loader, which the readers do not need.
Q_LOGGING_CATEGORY(lcBranches, "veltra.branches")

namespace {

class ScriptedServer final : public PgSession {
public:
    explicit ScriptedServer(const QByteArray& input) {
        for (const QByteArray& answer : input.split('\x1d')) {
            QList<PgRow> rows;
            if (!answer.isEmpty())
                for (const QByteArray& row : answer.split('\x1e')) {
                    PgRow cells;
                    for (const QByteArray& cell : row.split('\x1f'))
                        cells.append(cell == QByteArray(1, '\0') ? QString()
                                                                 : QString::fromUtf8(cell));
                    rows.append(cells);
                }
            m_answers.append(rows);
        }
    }
    bool open(const PgServer&, const QString&, PgError*) override { return true; }
    bool isOpen() const override { return true; }
    void close() override {}
    std::optional<QList<PgRow>> exec(const QString&, const QStringList&, PgError* error) override {
        if (m_next >= m_answers.size()) {
            if (error)
                *error = PgError{PgError::Kind::Unreachable, QStringLiteral("no more answers"), {}};
            return std::nullopt;
        }
        return m_answers.at(m_next++);
    }
    QString quoteIdentifier(const QString& name) override { return name; }
    std::optional<QString> passwordVerifier(const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    QList<QList<PgRow>> m_answers;
    qsizetype m_next = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        ScriptedServer server(input);
        PgError error;
        const QDate from(2025, 3, 1);
        if (const std::optional<OwnerFigures> f =
                OwnerFigures::load(server, from, from.addMonths(1).addDays(-1), &error)) {
            // The sums the owner's pages show are computed from what was read.
            volatile double all = f->takings();
            for (const OwnerFigures::BranchTotal& b : f->branches)
                all = all + f->takingsOf(b.branch);
            for (const OwnerFigures::Close& c : f->closes)
                all = all + c.difference();
            (void)all;
        }
    }
    {
        ScriptedServer server(input);
        PgError error;
        (void)BranchSchema::version(server, &error);
    }
    return 0;
}
