// The anchor of the collections: Python's poplib taking a mailbox in as the least client would.
#pragma once

namespace bench {

// python3 -c kPoplibCollection HOST PORT USER PASSWORD FOLDER [listings]: every message from the highest number
// down, each written into a file of FOLDER (not synced) and deleted, then QUIT. With "listings", LIST and UIDL are
// asked first, as a client that keeps the server's ids does.
inline constexpr char kPoplibCollection[] = R"(import poplib, sys
box = poplib.POP3(sys.argv[1], int(sys.argv[2]))
box.user(sys.argv[3]); box.pass_(sys.argv[4])
count = box.stat()[0]
if sys.argv[6:] == ['listings']:
    box.list(); box.uidl()
for n in range(count, 0, -1):
    lines = box.retr(n)[1]
    with open('%s/m%d' % (sys.argv[5], n), 'wb') as f:
        f.write(b'\r\n'.join(lines) + b'\r\n')
    box.dele(n)
box.quit()
)";

} // namespace bench
