// A shared library that is no plug-in: it lacks the entry the host looks for.
extern "C" int fakeUnrelatedFunction()
{
    return 0;
}
