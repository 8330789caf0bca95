#pragma once
// The live link's TCP socket class (IPv4), exported with all its members so that other
// programs can use it on its own. It connects to a host and port with an optional time-out,
// listens on a port of the local machine and accepts one connection, and moves exact byte
// counts either way with reports that name the cause of a failure.

#include <netinet/in.h>

struct vornLock;

class __attribute__((visibility("default"))) vornSocket {
public:
    vornSocket();
    // Frees the lock; open descriptors stay open (copies may share them).
    ~vornSocket();
    vornSocket& operator=(const vornSocket& other);

    // Connects to host ("name", "1.2.3.4", "1.2.3.4:port" or "name[port" overrides port), within
    // the link's time-out (link_settings.h) or timeout_ms when that is above 0 and shorter; a port
    // outside 1 to 65535 fails. quiet suppresses the reports of failed resolution and connection.
    bool bind_to(const char* host, int port, int quiet, int timeout_ms);
    bool connect_to(const char* host, int port);
    // Listens on the loopback address.
    bool listen_to(int port, bool verbose);
    // Listens on the given local IPv4 address (a dotted address or a name).
    bool listen_to(const char* address, int port, bool verbose);
    bool accept_connection(bool keep_listening, int timeout_ms);
    // Every wait of a read and a write is bounded by the link's time-out (link_settings.h).
    int read_n(void* buffer, int count) const;
    int read_n_debug(void* buffer, int count) const;
    int write_n(const unsigned char* buffer, int count) const;
    bool has_data(int timeout_ms) const;
    void lock();
    void unlock();
    void close(bool keep_listening);

private:
    bool has_data(int descriptor, int timeout_ms) const;
    // chosen receives the port the address got (the host text's or the argument).
    bool getraddr(sockaddr_in* address, const char* host, int port, int* chosen) const;
    void close_socket(int& descriptor);

    int connected_ = -1;
    int port_ = 0;
    int listening_ = -1;
    unsigned address_length_ = 0;
    sockaddr_in address_{};
    vornLock* lock_ = nullptr;
    // Whether accepted peers must be on the loopback network (listening on loopback).
    bool loopback_only_ = true;
};
