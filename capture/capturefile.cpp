/*
 * Wraps libpcap's offline reader: open() closes any earlier file and opens the new one with
 * nanosecond timestamps, next() hands out frames until the end or an error, and close() releases
 * the handle, also from the destructor.
 */
#include "capturefile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <pcap/pcap.h>

#include <cstdio>

// Keeps libpcap's type out of the header.
struct CaptureFile::Handle
{
    pcap_t* pcap = nullptr;
};

CaptureFile::CaptureFile() = default;

CaptureFile::~CaptureFile()
{
    close();
}

bool CaptureFile::open(const QString& path)
{
    close();
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* pcap = pcap_open_offline_with_tstamp_precision(QFile::encodeName(path).constData(),
                                                           PCAP_TSTAMP_PRECISION_NANO, error);
    if (!pcap) {
        m_error =
            QCoreApplication::translate("CaptureFile", "%1 cannot be read as a pcap or pcapng capture: %2")
                .arg(path, QString::fromLocal8Bit(error));
        return false;
    }
    m_handle = new Handle{pcap};
    m_dataLinkType = pcap_datalink(pcap);
    // The size comes from the file system, for progress beside position().
    m_size = QFileInfo(path).size();
    m_error.clear();
    return true;
}

void CaptureFile::close()
{
    if (m_handle) {
        pcap_close(m_handle->pcap);
        delete m_handle;
        m_handle = nullptr;
    }
    m_dataLinkType = -1;
}

CaptureFile::Next CaptureFile::next(Frame* frame)
{
    if (!m_handle)
        return Next::End;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int result = pcap_next_ex(m_handle->pcap, &header, &data);
    if (result == 1) {
        frame->data = data;
        // libpcap bounds caplen by the snap length it read; the frame holds that many bytes.
        frame->length = int(header->caplen);
        frame->wireLength = int(header->len);
        // With nanosecond precision requested in open(), libpcap puts nanoseconds in tv_usec.
        frame->timeNs = qint64(header->ts.tv_sec) * 1000000000 + qint64(header->ts.tv_usec);
        return Next::Frame;
    }
    // PCAP_ERROR_BREAK is how pcap_next_ex reports the end of an offline file; any other result is
    // taken as damage.
    if (result == PCAP_ERROR_BREAK)
        return Next::End;
    m_error = QCoreApplication::translate("CaptureFile", "The capture is damaged or cut short: %1")
                  .arg(QString::fromLocal8Bit(pcap_geterr(m_handle->pcap)));
    return Next::Error;
}

qint64 CaptureFile::position() const
{
    if (!m_handle)
        return 0;
    FILE* file = pcap_file(m_handle->pcap);
    // The offset of libpcap's underlying stream, 0 when it has none.
    return file ? qint64(std::ftell(file)) : 0;
}
