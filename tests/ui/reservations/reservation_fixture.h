#pragma once

#include "core/reservations/reservation_store.h"
#include "core/storage/box/box_store.h"
#include "support/ui_fixture.h"
#include "ui/reservations/reservation_dialog.h"
#include "ui/reservations/reservation_tab.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace testsupport {

// 2025-03-14 18:30:00 local: the clock of every reservations screen test.
inline const LocalDateTime kResvNow(2025, 3, 14, 18, 30, 0);

inline Reservation makeBooking(const QString& name, LocalDateTime time, ReservationStatus status,
                               qint64 duration = 60, DeviceCategory kind = DeviceCategory::pc) {
    Reservation r;
    r.name = name;
    r.phone = QStringLiteral("0770 555 1234");
    r.time = time;
    r.duration = duration;
    r.count = 3;
    r.deviceType = kind;
    r.status = status;
    r.expectedPrice = 15000;
    r.notes = QStringLiteral("طاولة قرب النافذة");
    return r;
}

// A reservations tab in a 1280x800 right-to-left window, over a box folder of
// its own, the clock stopped at kResvNow. seed() stores a list before the
// tab is made (as an earlier run would have).
struct ReservationScreen {
    ReservationScreen() {
        LocalDateTime::setNowSourceForTesting([] { return kResvNow; });
        home = QDir(tmp.path()).filePath(QStringLiteral("safe_data_77"));
        boxes.init(home);
    }
    ~ReservationScreen() {
        delete window;
        LocalDateTime::setNowSourceForTesting({});
    }

    void seed(const QList<Reservation>& list) {
        boxes.openBox(ReservationStore::boxName)
            ->put(ReservationStore::key, BoxValue::fromText(reservationsToJsonText(list)));
    }
    void seedText(const QString& text) {
        boxes.openBox(ReservationStore::boxName)
            ->put(ReservationStore::key, BoxValue::fromText(text));
    }

    ReservationTab* open(QSize size = QSize(1280, 800)) {
        window = new QWidget;
        window->setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        AppContext ctx = f.ctx().with(boxes);
        tab = new ReservationTab(ctx, window);
        layout->addWidget(tab);
        window->resize(size);
        window->show();
        return tab;
    }

    // What the box holds now, read by the strict reader.
    QList<Reservation> stored() {
        return reservationsFromJsonText(
            boxes.openBox(ReservationStore::boxName)->get(ReservationStore::key)->toText());
    }

    ReservationDialog* dialog() const {
        ReservationDialog* found = nullptr;
        for (ReservationDialog* d : tab->findChildren<ReservationDialog*>())
            if (d->isVisible())
                found = d;
        return found;
    }

    UiFixture f;
    QTemporaryDir tmp;
    QString home;
    BoxStore boxes;
    QWidget* window = nullptr;
    ReservationTab* tab = nullptr;
};

} // namespace testsupport
