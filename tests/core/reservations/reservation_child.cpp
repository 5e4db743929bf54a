// Helper process for tst_reservation_restart. Modes:
//   save <folder>   prepare the box folder as the program does, save one
//                   booking, print "saved <box folder>"
//   load <folder>   prepare the box folder, load, print "loaded <json array>"
//                   or "failed <error>", then "notice <text>" with what the
//                   cashier is told (lines joined by " | "), when anything
#include "core/reservations/reservation_store.h"
#include "core/storage/box/box_store.h"
#include "core/storage/program_storage.h"
#include "core/storage/storage_health.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line) {
    std::fputs(QString(line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    const QString folder = args.at(2);
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return 3;
    QString error;
    QString notice;
    if (!prepareProgramStorage(&error, {}, nullptr, nullptr, &notice))
        return 4;
    // As the program does with the start's notice.
    StorageHealth::instance().setNotice(notice);
    ReservationStore store(BoxStore::instance());
    if (mode == u"save"_s) {
        Reservation r;
        r.name = u"أبو علي (فريق النسور)"_s;
        r.phone = u"0770 123 4567"_s;
        r.time = LocalDateTime(2030, 1, 2, 20, 15, 0, 0, 7);
        r.duration = 90;
        r.count = 4;
        r.deviceType = DeviceCategory::playstation;
        r.status = ReservationStatus::confirmed;
        r.expectedPrice = 12500.5;
        r.notes = u"سطر أول\nسطر ثان"_s;
        if (!store.save({r}))
            return 5;
        say(u"saved "_s + BoxStore::instance().homeDirectory());
        return 0;
    }
    const auto loaded = store.load();
    if (loaded.status == ReservationStore::LoadStatus::Failed)
        say(u"failed "_s + loaded.error);
    else
        say(u"loaded "_s + reservationsToJsonText(loaded.list));
    if (!StorageHealth::instance().notice().isEmpty())
        say(u"notice "_s + StorageHealth::instance().notice().replace(u'\n', u" | "_s));
    return 0;
}
