#pragma once

#include "captureframe.h"

#include <QString>

// A pcap or pcapng file read frame by frame through libpcap, so that a capture of any size
// is read in the memory of one frame. Used by one thread.
class CaptureFile
{
public:
    CaptureFile();
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // False, with errorString(), when the file cannot be read as a capture.
    bool open(const QString& path);
    void close();
    QString errorString() const { return m_error; }

    // libpcap's data link type number, and what the import makes of it.
    int dataLinkType() const { return m_dataLinkType; }
    CaptureLinkType linkType() const { return captureLinkType(m_dataLinkType); }

    struct Frame
    {
        const quint8* data = nullptr; // valid until the next call
        int length = 0;               // bytes captured
        int wireLength = 0;           // bytes the frame had on the wire
        qint64 timeNs = 0;            // since the Unix epoch
    };
    enum class Next : quint8
    {
        Frame,
        End,
        Error, // a damaged or cut file: errorString() says where
    };
    Next next(Frame* frame);

    // Bytes of the file read so far, and its size (0 when unknown), for progress.
    qint64 position() const;
    qint64 size() const { return m_size; }

private:
    struct Handle;
    Handle* m_handle = nullptr;
    int m_dataLinkType = -1;
    qint64 m_size = 0;
    QString m_error;
};
