#pragma once

namespace platform {

// Makes the error categories that the HTTP transport's failures carry: the system's, and those of
// the resolver, the socket layer and the TLS library. Each is a static object made on first use;
// a thread that may still be at work while the process exits must find them alive, which those
// made before an exit handler is registered are until that handler has run.
void makeHTTPErrorCategories();

}
