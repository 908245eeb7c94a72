#pragma once
// Peaks whose owner is told of news as a pane's window would be: by an event the measuring thread
// waits on, after which it fills again.
#include <windows.h>

#include "editor/wave_data_source.h"

class BenchPeakSource : public WaveDataSource {
public:
    BenchPeakSource() : news(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~BenchPeakSource() override { CloseHandle(news); }
    void notifyOwner() override { SetEvent(news); }
    HANDLE news;
};
