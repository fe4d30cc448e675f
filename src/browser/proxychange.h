#pragma once

#include "rules/proxysettings.h"

#include <initializer_list>

class QWebEngineProfile;
class TEmbeddedWB;

// How long a change of the proxy may take before it is given up as not confirmed.
inline constexpr int ProxyChangeTimeoutMs = 10000;

// Changes the process's proxy after pages have been loaded, as useProxy() sets the first one,
// and returns once the next request of every page of `profiles` goes the new way; false when
// that could not be seen within `timeoutMs` (the proxy is set all the same).
//
// The engine rereads the proxy lazily, a request after a change, and takes it a moment later.
// So the change goes through a stand-in proxy on loopback (ProbeListener): throwaway requests
// are sent until one reaches it, which shows that the engine has left the old setting, then the
// new setting is made and requests are sent until one ends without reaching the stand-in.
//
// The engine also keeps whatever credentials a proxy has taken for as long as a profile's
// network context lives. With `forgetCredentials` each profile's context is made afresh while
// the stand-in is in use (a cleared cache brings a new one), and the change waits until the
// stand-in sees a request without the cookie it gave the old one.
bool changeProxy(const ProxyChoice& proxy, std::initializer_list<TEmbeddedWB*> controls,
                 std::initializer_list<QWebEngineProfile*> profiles, bool forgetCredentials,
                 int timeoutMs = ProxyChangeTimeoutMs);
