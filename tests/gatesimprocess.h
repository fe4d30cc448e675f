#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <httplib.h>

// The gateway simulator as a child process of a test, with its control address.
class GateSimProcess
{
public:
    ~GateSimProcess() { stop(); }

    // Starts the simulator on a free loopback port, with switches as extra arguments; false with
    // the reason when it does not come up.
    bool start(const QString& program, QString* error, const QStringList& switches = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + switches);
        m_process.start();
        if (!m_process.waitForStarted()) {
            *error = m_process.errorString();
            return false;
        }
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(20000))
            output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^zovrik-gatesim listening on port (\\d+)\n"))
                .match(QString::fromLatin1(output));
        if (!match.hasMatch()) {
            *error = QString::fromLatin1(output);
            return false;
        }
        m_port = match.captured(1).toInt();
        return true;
    }

    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        return m_process.waitForFinished(20000);
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    int port() const { return m_port; }

    QJsonObject state() const
    {
        const httplib::Result reply = client().Get("/control/state");
        return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object()
                     : QJsonObject();
    }

    // Sets switches, "name=value&name=value".
    bool set(const QString& switches) const
    {
        const httplib::Result reply = client().Get("/control/set?" + switches.toStdString());
        return reply && reply->status == 200;
    }

    // Clears the records and puts the switches back.
    bool reset() const
    {
        const httplib::Result reply = client().Get("/control/reset");
        return reply && reply->status == 200;
    }

private:
    httplib::Client client() const { return httplib::Client("127.0.0.1", m_port); }

    QProcess m_process;
    int m_port = 0;
};
