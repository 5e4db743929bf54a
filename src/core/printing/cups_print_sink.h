#pragma once

#include "core/printing/print_sink.h"

// Hands PDF documents to the system printing service through libcups: the
// default destination, the job name as the job title, the document as PDF.
// On Windows there is no such service yet: every hand-over fails with a
// message saying so.
class CupsPrintSink final : public PrintSink {
public:
    // The job title used when no job name is given.
    static QString defaultJobName();

    void print(const QByteArray& pdf, const std::optional<QString>& jobName) override;
};
