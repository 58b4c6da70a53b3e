#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A second thread kept for the searches, so that a keystroke's search has another core at hand without
// starting a thread each time (which costs about as long as a tenth of the search itself). The work
// given runs on the caller and on the helper at once and must share itself out (taking pieces in turn);
// a helper that has not begun once the caller is through is not waited for, so that on a busy machine
// the search is not held up by a thread still waiting for a core.
class SearchHelper
{
public:
    SearchHelper() = default;
    ~SearchHelper();
    SearchHelper(const SearchHelper&) = delete;
    SearchHelper& operator=(const SearchHelper&) = delete;

    // The helper the searches share.
    static SearchHelper& shared();

    // Runs work here and on the helper; returns once work returned here and, where the helper began it,
    // there. The work runs here alone while the helper serves another caller, or when no thread can be
    // had. Whether the helper took part.
    bool runBeside(const std::function<void()>& work);

private:
    bool startHere();
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_busy = false;                          // a caller has given work and not yet returned
    const std::function<void()>* m_job = nullptr; // the work given, until it is done or withdrawn
    bool m_taken = false;                         // the helper began m_job
    bool m_stop = false;
    bool m_failed = false;
    long m_owner = 0; // the process that started the thread: a forked copy has none
    std::thread m_thread;
};
