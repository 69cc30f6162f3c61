// Passes the command line to emuMain, whose result becomes the exit status.
int emuMain(int argc, char** argv);

int main(int argc, char** argv)
{
    return emuMain(argc, argv);
}
