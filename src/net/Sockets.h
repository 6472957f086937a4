// The player's TCP endpoints: a client that connects, sends a line and disconnects on the thread
// that calls it, and a server that serves every incoming connection on a pooled thread of its
// own. IPv4 only, blocking sockets, plain C++ over POSIX.
//
// Failures: no socket failure throws. A failed call returns -1 and is reported to OnError (with
// the errno value) when that is assigned; the operation then goes on with the failed result.
// Only StartSockets and a port text that is neither a number nor a service name throw.
//
// Threads: an endpoint object is not guarded; its owner uses it from one thread at a time.
// A server raises OnAccept (and OnGetThread, and OnError for accept failures) on its own
// threads; assign the events before the server opens.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct sockaddr_in;

class TBaseSocket;
class TCustomIpClient;
class TCustomTcpServer;
class TTcpServer;
class TServerSocketThread;
class TClientSocketThread;
namespace sockets_detail {
struct ServerHub;
struct Listener;
class AcceptedClient;
}  // namespace sockets_detail

constexpr int INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

class ESocketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Once at program start, before any endpoint exists: a peer that resets a connection must never
// end the program through SIGPIPE. Throws ESocketError("WSAStartup") if that cannot be arranged.
void StartSockets();
// Once at program end. Nothing is left to release on this platform.
void StopSockets();

// True when a socket of this computer (of its network namespace) listens on TCP `port`, on any
// of its addresses. Makes no connection, so no listener is disturbed.
bool PortHasListener(int port);

enum class TSocketBlockMode : uint8_t { bmBlocking = 0, bmNonBlocking = 1 };
enum class TServerSocketBlockMode : uint8_t {
    bmBlocking = 0,
    bmNonBlocking = 1,
    bmThreadBlocking = 2
};

using TSocketNotifyEvent = std::function<void(TBaseSocket& sender)>;
// dataLen may be changed by the handler: for OnSend it is the count that goes out (clamped to the
// buffer).
using TSocketDataEvent = std::function<void(TBaseSocket& sender, const void* buf, int& dataLen)>;
using TSocketErrorEvent = std::function<void(TBaseSocket& sender, int socketError)>;
using TSocketAcceptEvent = std::function<void(TTcpServer& sender, TCustomIpClient& clientSocket)>;
// Called on the accept thread before it makes a new connection thread; the handler may supply
// one made with `new TClientSocketThread(*TServerSocketThread::Current())`, or leave it null.
using TGetThreadEvent =
    std::function<void(TTcpServer& sender, TClientSocketThread*& clientSocketThread)>;

// A socket handle with open and close, byte and line input and output, and error reporting.
class TBaseSocket {
  public:
    TBaseSocket();
    virtual ~TBaseSocket();
    TBaseSocket(const TBaseSocket&) = delete;
    TBaseSocket& operator=(const TBaseSocket&) = delete;

    // While loading, property setters only store their values; Loaded() ends loading and opens
    // the endpoint if its stored Active is true (as a window built from its layout does).
    void BeginLoading();
    virtual void Loaded();
    bool Loading() const { return loading_; }

    bool Active() const { return active_; }
    void SetActive(bool value);
    TSocketBlockMode BlockMode() const { return blockMode_; }
    void SetBlockMode(TSocketBlockMode value);
    int ReceivedCount() const { return receivedCount_; }
    int SentCount() const { return sentCount_; }
    int SocketHandle() const { return socketHandle_; }

    // The longest a ReadLine waits for its whole line (default 10 s). A server hands its own
    // value to the connections it accepts.
    std::chrono::milliseconds LineTimeout() const;
    void SetLineTimeout(std::chrono::milliseconds timeout);

    virtual void Open();
    virtual void Close();

    // Each returns the count, or -1 (reported) on failure.
    int ReadBytes(void* buffer, int count, int flags);
    int WriteBytes(const void* buffer, int count, int flags);
    // One send of text followed by delimiter.
    int WriteLine(const std::string& text, const std::string& delimiter = "\r\n");
    // Reads up to and including the delimiter and returns the text before it; bytes after the
    // delimiter stay in the socket. Blocks until the line is complete, the peer closes, the line
    // exceeds 64 KiB, or LineTimeout passes; in those last cases it returns "" and LineComplete()
    // is false, so that a partial line is never taken for a whole one.
    std::string ReadLine(const std::string& delimiter = "\r\n");
    bool LineComplete() const { return lineComplete_; }

    // Returns result; when it is -1 the current errno goes to OnError first.
    virtual int CheckResult(int result);

    TSocketNotifyEvent OnCreateHandle;
    TSocketNotifyEvent OnDestroyHandle;
    TSocketErrorEvent OnError;
    TSocketDataEvent OnSend;

  protected:
    virtual void NotifySent(const void* buffer, int& dataLen);
    virtual void NotifyHandleCreated();
    virtual void NotifyHandleDestroyed();
    // After each ReadLine, whatever its outcome.
    virtual void NotifyLineRead();
    virtual void ReportError();
    // Gives the handle back to the system; the server keeps its listening handle alive for its
    // threads instead. Returns 0 or -1 like close().
    virtual int ReleaseHandle(int handle);
    // Destructors call this: Close must not throw out of them even if OnError does.
    void CloseQuietly() noexcept;

    void StoreBlockMode(TSocketBlockMode value) { blockMode_ = value; }
    void AdoptHandle(int handle);
    // Waits until one of the wanted conditions (a non-null flag) holds; milliseconds < 0 waits
    // without limit. Returns false at once, flags untouched, if the endpoint is not active.
    bool WaitSocket(bool* readReady, bool* writeReady, bool* exceptFlag, int milliseconds);

  private:
    // The count, or -1 (reported) on failure; the bytes stay to be read.
    int PeekBytes(void* buffer, int count);

    bool loading_ = false;
    bool active_ = false;
    TSocketBlockMode blockMode_ = TSocketBlockMode::bmBlocking;
    int receivedCount_ = 0;
    int sentCount_ = 0;
    int socketHandle_ = INVALID_SOCKET;
    bool lineComplete_ = false;
    std::atomic<int64_t> lineTimeoutMs_{10000};
};

// IPv4: the host and port texts and their resolution. A host is a dotted address or a host name,
// a port a decimal number or a service name. Changing a text closes the endpoint and leaves it
// closed (unless the text is the same, or the endpoint is loading).
class TIpSocket : public TBaseSocket {
  public:
    std::string LocalHost() const { return localHost_; }
    void SetLocalHost(const std::string& value);
    std::string LocalPort() const { return localPort_; }
    void SetLocalPort(const std::string& value);
    std::string RemoteHost() const { return remoteHost_; }
    void SetRemoteHost(const std::string& value);
    std::string RemotePort() const { return remotePort_; }
    void SetRemotePort(const std::string& value);

    // "" -> "0.0.0.0"; a text starting with a digit -> itself if it is an IPv4 address, else "";
    // otherwise the name's first IPv4 address, or "" if it has none.
    static std::string ResolveHost(const std::string& host);
    // The same, giving up at deadline: a name is then looked up on a thread of its own, and ""
    // (errno ETIMEDOUT) comes back when it has not answered by then.
    static std::string ResolveHostBefore(const std::string& host,
                                         std::chrono::steady_clock::time_point deadline);
    // "" -> 0; a service name -> its port; otherwise the decimal number. Throws ESocketError for
    // a text that is neither, or a number outside 0..65535.
    static int ResolvePort(const std::string& port);

  protected:
    // false when the host does not resolve (the address is then unusable), also when its name
    // has not been looked up by deadline.
    static bool MakeAddress(const std::string& host, const std::string& port, sockaddr_in& address,
                            std::chrono::steady_clock::time_point deadline =
                                std::chrono::steady_clock::time_point::max());

  private:
    void ChangeText(std::string& field, const std::string& value);

    std::string localHost_;
    std::string localPort_;
    std::string remoteHost_;
    std::string remotePort_;

    friend class TCustomTcpServer;
};

// A connected peer: the client side of a connection, and also the object an accepted connection
// is handed to OnAccept as.
class TCustomIpClient : public TIpSocket {
  public:
    TCustomIpClient();
    ~TCustomIpClient() override;

    bool Connected() const { return connected_; }
    // Opens the socket if needed and, unless connected, makes one connection attempt (again on
    // the same socket after a failed one). Blocks at most ConnectTimeout, the look-up of a host
    // name included. A connection to the
    // any-address (empty host) always fails. Returns Connected().
    bool Connect();
    void Disconnect();
    void Open() override;
    void Close() override;

    // How long one connection attempt may take before it gives up (default 3 s).
    std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    // Bounds all the attempts until the endpoint next closes: none goes on past `deadline`, and
    // once it has passed, Open and Connect fail at once (ETIMEDOUT) without trying. A caller that
    // opens (one attempt) and then connects (another) on a host that drops the handshake is then
    // held for one budget, not two. Cleared by Close.
    void SetConnectDeadline(std::chrono::steady_clock::time_point deadline) {
        connectDeadline_ = deadline;
    }

    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;

  protected:
    virtual void NotifyConnected();
    virtual void NotifyDisconnected();

  private:
    int ConnectTo(const std::string& host, const std::string& port);

    bool connected_ = false;
    std::chrono::milliseconds connectTimeout_{3000};
    std::chrono::steady_clock::time_point connectDeadline_ =
        std::chrono::steady_clock::time_point::max();

    friend class TCustomTcpServer;
};

class TTcpClient : public TCustomIpClient {};

// A listening endpoint. In bmThreadBlocking mode (the default) an accept thread hands every
// incoming connection to one of at most 10 pooled connection threads, which raises OnAccept with
// the connection and closes it when the handler returns.
//
// Destruction stops listening, cuts the connections being served (their ReadLine returns "") and
// then waits until every running handler has returned: no handler ever runs on a destroyed
// server. So a handler must finish in bounded time once its connection is cut, and must not wait
// for the thread that destroys the server.
class TCustomTcpServer : public TIpSocket {
  public:
    static constexpr int ThreadCacheSize = 10;

    TCustomTcpServer();
    ~TCustomTcpServer() override;

    TServerSocketBlockMode BlockMode() const { return serverBlockMode_; }
    void SetBlockMode(TServerSocketBlockMode value);
    bool IsListening() const { return listening_; }
    // The running accept thread, or null when not listening in bmThreadBlocking mode.
    TServerSocketThread* AcceptThread() const { return acceptThread_; }

    void Open() override;
    void Close() override;
    bool Bind();
    bool Listen(int backlog = 5);
    // At most this many connections from one peer address are served at once; one more from that
    // address is closed as soon as it is accepted, without OnAccept. 0 (the default): no limit.
    // A host that opens connections and sends nothing, or whose own port drops packets, then
    // holds a few connection threads, never all of them.
    int MaxConnectionsPerHost() const;
    void SetMaxConnectionsPerHost(int limit);
    // At most this many connections being served may be waiting for their first line at once,
    // from all peers together. When a connection waits to be accepted and that many are
    // waiting, or no connection thread is free, the one that has waited longest is cut (its
    // ReadLine returns "" at once), once it has waited a moment: a peer that sends its line
    // right after connecting is not cut. 0 (the default): no limit. Silent connections from
    // many addresses then hold a few threads for a moment, and every other peer is still served.
    int MaxWaitingForLine() const;
    void SetMaxWaitingForLine(int limit);

    // For bmBlocking servers without an accept thread: waits for a pending connection.
    bool WaitForClient();
    // Accepts one connection into client and raises OnAccept with it on the calling thread.
    // false (no event) if accept fails.
    bool AcceptClient(TCustomIpClient& client);

  protected:
    virtual void NotifyAccepted(TCustomIpClient& client);
    virtual void GetThread(TClientSocketThread*& clientSocketThread);
    int ReleaseHandle(int handle) override;
    // Ends every thread this server has started; destructors of derived servers call it first,
    // so that no handler runs on a half-destroyed object.
    void StopServing() noexcept;

  private:
    bool AcceptFrom(int listener, TCustomIpClient& client,
                    const std::function<void(int accepted)>& tookConnection);

    TServerSocketBlockMode serverBlockMode_ = TServerSocketBlockMode::bmThreadBlocking;
    bool listening_ = false;
    TServerSocketThread* acceptThread_ = nullptr;
    std::shared_ptr<sockets_detail::Listener> listener_;
    std::shared_ptr<sockets_detail::ServerHub> hub_;

    friend class TServerSocketThread;
    friend class TClientSocketThread;
};

class TTcpServer : public TCustomTcpServer {
  public:
    ~TTcpServer() override;

    TSocketAcceptEvent OnAccept;
    TGetThreadEvent OnGetThread;

  protected:
    void NotifyAccepted(TCustomIpClient& client) override;
    void GetThread(TClientSocketThread*& clientSocketThread) override;
};

// The accept thread of one listening period of a server. It waits for incoming connections and
// wakes a parked connection thread for each (the next in rotating order), creating new ones up
// to ThreadCacheSize. Created suspended by the server's Open; it ends after Close (promptly:
// Close wakes it) once its connection threads have ended, and frees itself.
class TServerSocketThread {
  public:
    static constexpr int ThreadCacheSize = TCustomTcpServer::ThreadCacheSize;

    // The accept thread running on the calling thread (inside OnGetThread), else null.
    static TServerSocketThread* Current();

    bool Terminated() const;
    void Terminate();
    bool Suspended() const;
    // Starts the thread; false if the system could not start one.
    bool Resume();
    // Connection threads in the pool, and how many of them are parked (waiting for a connection).
    int PoolCount() const;
    int ParkedCount() const;

  private:
    // A new suspended connection thread bound to this accept thread (not yet in the pool).
    TClientSocketThread* CreateClientThread();

    TServerSocketThread(std::shared_ptr<sockets_detail::ServerHub> hub,
                        std::shared_ptr<sockets_detail::Listener> listener);
    ~TServerSocketThread();
    void Run();
    void Execute();
    bool WaitForClient();
    TClientSocketThread* FindParked();
    bool AnyParked() const;
    void HandOver(TClientSocketThread* thread, std::unique_lock<std::mutex>& lock);
    void EndThread();

    int index_ = 0;
    std::vector<TClientSocketThread*> pool_;
    std::shared_ptr<sockets_detail::ServerHub> hub_;
    std::shared_ptr<sockets_detail::Listener> listener_;
    bool terminated_ = false;
    bool suspended_ = true;
    bool started_ = false;
    int handoffs_ = 0;  // connection threads woken that have not yet taken their connection

    friend class TCustomTcpServer;
    friend class TClientSocketThread;
};

// A connection thread: accepts one connection at a time, raises OnAccept with it, closes it, and
// parks until its accept thread wakes it again. Created suspended; frees itself when it ends.
class TClientSocketThread {
  public:
    explicit TClientSocketThread(TServerSocketThread& acceptThread);

    TServerSocketThread* ServerSocketThread() const { return acceptThread_; }
    // The connection being served, or null while parked. Meaningful on this thread only
    // (inside OnAccept).
    TCustomIpClient* ClientSocket() const { return clientSocket_; }
    bool Suspended() const;
    bool Terminated() const;

  private:
    ~TClientSocketThread();
    bool ResumeLocked();
    void Run();
    void Execute();
    void ServeOne();
    void EndHandoffLocked();

    TCustomIpClient* clientSocket_ = nullptr;
    TServerSocketThread* acceptThread_;
    std::shared_ptr<sockets_detail::ServerHub> hub_;
    std::condition_variable wake_;
    bool terminated_ = false;
    bool suspended_ = true;
    bool started_ = false;
    bool handoff_ = false;

    friend class TServerSocketThread;
    friend class TCustomTcpServer;
};
