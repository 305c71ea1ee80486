// Asio's and Beast's compiled parts, once per program; the files that use them
// include declarations only (cmake/TavrinBoostNet.cmake).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
