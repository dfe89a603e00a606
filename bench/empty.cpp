// An empty program, linked as the selectors are: the cost of a start alone.
int main() {
    return 0;
}
