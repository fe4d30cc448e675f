#pragma once

#include "rules/proxysettings.h"

#include <initializer_list>

class TEmbeddedWB;

// The engine takes one proxy for the whole process: every control goes through `proxy` (or
// straight to the web when it is off), and each of `controls` answers the proxy with its
// credentials. A port past 65535 connects nowhere, as port 0 does. The engine rereads the setting
// lazily: a change after the first page needs a throwaway request before it holds.
void useProxy(const ProxyChoice& proxy, std::initializer_list<TEmbeddedWB*> controls);
