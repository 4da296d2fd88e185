// The serial line of the direct CAT feeds and the small path utilities of
// the same module.
//
// SerialPortClass: one process-wide object (GetSerialPort) that the serial
// feeds share. A read that finds nothing stays pending until the port's read
// time-out (100 ms after it began) or until bytes arrive; the next read waits
// only for what is left of that, so a read never holds its caller long.
// Every failure answers false with the reason in GetErrorText; nothing
// throws but std::bad_alloc. Used from one thread; it holds no lock.
//
// Port names: "COMn" is /dev/ttyS(n-1); another bare name is a device in
// /dev; an absolute path is taken as it stands. Only a terminal opens.
#pragma once

#include "foundation/lstring.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

struct termios;

class SerialPortClass {
public:
    SerialPortClass() = default;
    SerialPortClass(const SerialPortClass&) = delete;
    SerialPortClass& operator=(const SerialPortClass&) = delete;
    virtual ~SerialPortClass();

    // Grows the receive buffer to n bytes; false (size 0) when memory runs
    // out.
    bool SetBufferSize(uint32_t n);
    uint32_t GetBufferSize() const { return m_bufferSize; }
    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    bool Open(const char* portName, uint32_t baudRate, uint8_t dataBits, uint8_t stopBits, uint8_t parity);
    // count: in, the most wanted (cut to the buffer size); out, the bytes
    // delivered.
    bool Read(void* buffer, uint32_t& count);
    // Discards pending input and output.
    void Purge();
    [[nodiscard]] bool Close();

    bool IsOpen() const { return m_open != 0; }
    bool IsReadPending() const { return m_readPending != 0; }
    const QVFC::LString& GetErrorText() const { return m_errorText; }

    // The device path a port name stands for; empty when the name is not
    // acceptable.
    static std::string DevicePath(const char* portName);
    // Raw binary line settings with the byte size, stop bits and parity
    // (parity checking exactly when there is parity), no flow control;
    // false for a byte size or parity that does not exist.
    static bool BuildLineSettings(termios& tio, uint8_t dataBits, uint8_t stopBits, uint8_t parity);

private:
    void SetError(const char* text);
    void SetSystemError(int code);
    // Delivers what is waiting; false on a read error. pending: nothing was
    // waiting.
    bool ReadNow(void* buffer, uint32_t& count, bool& nothing);

    QVFC::LString m_errorText;
    int m_fd = -1;
    uint8_t m_open = 0;
    uint8_t m_readPending = 0;
    std::chrono::steady_clock::time_point m_pendingSince;
    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
};

// The process-wide serial port.
SerialPortClass& GetSerialPort();

// A folder path that can be made level by level.
class FolderPath {
public:
    // Keeps path when IsValidPath accepts it, else the empty path; the error
    // text is cleared afterwards either way.
    FolderPath(const char* path, int32_t value);

    // A network path (\\server\...), a drive path (X:\ or X:/) or an
    // absolute path of this system (/...). The reason for a refusal is in
    // the error text.
    bool IsValidPath(const char* path);
    // Makes every missing level; true when the whole path exists.
    bool Create();

    const std::string& GetPath() const { return m_path; }
    const std::string& GetErrorText() const { return m_errorText; }

private:
    std::string m_path;
    std::string m_errorText;
};

// The first position of part in text without regard to (ASCII) case; an
// empty part is found at 0.
std::optional<size_t> FindNoCase(const std::string& text, const std::string& part);
// The file name of path (with its extension when withExtension) equals name,
// both lower-cased.
bool SameFileName(const std::string& path, const std::string& name, bool withExtension);
// Copies a path shorter than 259 characters; else empties destination.
bool CopyPath(std::string& destination, const std::string& path);
// Opens stream on path: a read mode first creates a missing file empty; an
// existing file is always opened for reading too.
void OpenStream(std::fstream& stream, const std::string& path, std::ios_base::openmode mode);
