/* A shared object with the sync library's file name but without its factory. */
int jxc_not_the_factory(void)
{
    return 0;
}
