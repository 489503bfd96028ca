#pragma once

#include <QElapsedTimer>
#include <QString>

class QTextStream;

// The record command's live status. On a terminal one line is rewritten in place;
// elsewhere (a log file, a pipe) a line is written at most once a second, so a long
// recording does not fill the log. Main thread only.
class StatusLine
{
public:
    enum class Output
    {
        Terminal,
        Log
    };

    StatusLine(QTextStream& err, Output output);
    // Output::Terminal when standard error is a terminal.
    static Output detect();

    // Shows text now, or later when it comes too soon after the last; force shows it now.
    enum class Timing
    {
        Throttled,
        Now
    };
    // True when the text was shown.
    bool show(const QString& text, Timing timing = Timing::Throttled);
    // Ends an in-place line, so that the next message starts on a line of its own.
    void finish();
    bool isTerminal() const { return m_output == Output::Terminal; }

    static constexpr qint64 kTerminalIntervalMs = 200;
    static constexpr qint64 kLogIntervalMs = 1000;

private:
    QTextStream& m_err;
    Output m_output;
    QElapsedTimer m_last; // invalid until the first line
    bool m_open = false;  // an in-place line is on the terminal
};
