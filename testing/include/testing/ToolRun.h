#pragma once
// Runs one of our command-line tools from a Qt test and keeps what it said. Under Wine on a busy
// machine a tool's start alone can take seconds, so the wait is long, and a run that did not start
// or end says why instead of passing for a silent failure.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kx::testing {

struct ToolRun {
    int exitCode = -1;  // -1: it did not end by itself
    QByteArray out;     // line ends as LF on every system
    QByteArray err;     // or why it did not start or end
};

inline ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(120000)) {
        return {-1, {}, "it did not start: " + tool.errorString().toUtf8()};
    }
    if (!tool.waitForFinished(120000)) {
        tool.kill();
        tool.waitForFinished();
        return {-1, {}, "it did not end within two minutes: " + tool.errorString().toUtf8()};
    }
    if (tool.exitStatus() != QProcess::NormalExit) {
        return {-1, {}, "it crashed: " + tool.readAllStandardError()};
    }
    return {tool.exitCode(), tool.readAllStandardOutput().replace("\r\n", "\n"),
            tool.readAllStandardError()};
}

}  // namespace kx::testing
